#pragma once
#include "engine/core/component.hpp"
#include "engine/tween/sequence.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// A floating obstacle's wobble: it rocks about Z and bobs up and down for as long as it is enabled.
class ObstacleWobbleEffect : public tl::Component {
 public:
  static constexpr float kTiltDegrees = 2.f;
  static constexpr float kBob = 0.1f;          // world units up
  static constexpr float kHalfSwing = 0.5f;    // s each way

  static void Describe(tl::FieldSet<ObstacleWobbleEffect>&) {}
  void OnEnable() override;
  void OnDisable() override;

  const tl::Sequence& sequence() const { return sq; }

 private:
  tl::Sequence sq;
};
