#pragma once
#include "engine/core/component.hpp"
#include "engine/tween/tween.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// The bouncing pointer of the tutorial's panels: from its place to anchored x −40 in 0.5 s of
/// unscaled time and back, for ever.
class OnBoardingArrowAnimator : public tl::Component {
 public:
  static constexpr float kTurnX = -40.f;   // anchored x
  static constexpr float kSeconds = 0.5f;  // s, unscaled, one way

  static void Describe(tl::FieldSet<OnBoardingArrowAnimator>& f);
  void Start() override;
  void OnDestroy() override;

 private:
  tl::Tween bounce_;
};
