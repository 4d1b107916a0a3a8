#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/tween/ease.hpp"

namespace tl {
class Animator;
template <class T>
class FieldSet;
}  // namespace tl

/// The jet ski that tows the surfer in: it bobs on the water, its rope sways, and after the intro it
/// speeds off and the rope is gone.
class IntroJetski : public tl::Component {
 public:
  static constexpr float kBobY = 0.05f, kBobSeconds = 0.5f;
  static constexpr float kLeaveAfter = 4.f, kLeaveX = 20.f, kLeaveSeconds = 2.f;

  tl::Ref<tl::Transform> rope;
  tl::Ref<tl::Transform> jetskiSplash;
  tl::Ref<tl::Animator> jetskiCharacterAnimMale, jetskiCharacterAnimFemale;
  tl::Ease ease = tl::Ease::InQuad;

  static void Describe(tl::FieldSet<IntroJetski>& f);
  void Start() override;
  void OnDestroy() override;

 private:
  tl::Routine Leave();
};
