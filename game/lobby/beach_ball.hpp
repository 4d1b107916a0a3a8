#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/pointer_events.hpp"

/// The main menu's beach ball: a tap knocks it up and away from the finger. It needs a Rigidbody2D
/// on the same object and a raycast-target image to be tapped; the menu pushes it with the tilt.
class BeachBall : public tl::Component, public tl::IPointerDownHandler {
 public:
  /// N·s: upwards, and sideways away from the tap.
  float upImpulse = 80.f;
  float sideImpulse = 30.f;
  /// N·m·s of spin a tap adds, against the direction it is knocked.
  float spinImpulse = 6.f;

  static void Describe(tl::FieldSet<BeachBall>& f);

  void OnPointerDown(tl::PointerEventData& data) override;
  /// Knocks the ball as a tap at `screenX` (px from the left) would.
  void Knock(float screenX);
};
