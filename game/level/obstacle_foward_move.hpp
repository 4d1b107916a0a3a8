#pragma once
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// Drives an obstacle forward along its own +X against the scroll (also the carrier of the mini
/// bosses); a quarter as fast while a land section is next.
class ObstacleFowardMove : public tl::Component {
 public:
  static constexpr float kLandFactor = 0.25f;
  float speedRange = 0.5f;
  bool canMoveForward = false;
  float speedVal = 0.f;

  static void Describe(tl::FieldSet<ObstacleFowardMove>& f);
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate(float playerSpeed);

 private:
  tl::Subscription updateSub_;
};
