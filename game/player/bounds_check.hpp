#pragma once
#include "engine/core/component.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// The water: a trigger over the wave that tells the surfer whether it is in the water, and splashes
/// on the way in and out.
class BoundsCheck : public tl::Component {
 public:
  static constexpr float kHighSplash = 10.f;    // world units/s of vertical speed
  static constexpr float kMediumSplash = 7.f;
  static constexpr float kExitSplash = 5.f;

  static void Describe(tl::FieldSet<BoundsCheck>& f) {}
  void OnTriggerEnter2D(tl::Collider2D* other) override;
  void OnTriggerExit2D(tl::Collider2D* other) override;
  /// Switching the water off (on land) takes the surfer out of it.
  void OnDisable() override;
};

/// The fly-board area: tells the surfer whether it is inside.
class FlyBoardBoundsCheck : public tl::Component {
 public:
  static void Describe(tl::FieldSet<FlyBoardBoundsCheck>& f) {}
  void OnTriggerEnter2D(tl::Collider2D* other) override;
  void OnTriggerExit2D(tl::Collider2D* other) override;
  void OnDisable() override;
};
