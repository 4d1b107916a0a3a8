#pragma once
#include "game/level/water_projectile.hpp"

/// A lava rock of the volcano: it spins on its way to its target, its mark blinking faster in the
/// last 15 units, and drifts with the world as vapour once it has landed.
class LavaRockMovement : public WaterProjectile {
 public:
  static constexpr float kSpinDegreesPerSecond = 200.f;
  static constexpr float kCloseDistance = 15.f;  // world units: the mark blinks twice as fast

  bool istargetSet = false;

  static void Describe(tl::FieldSet<LavaRockMovement>& f) { DescribeProjectile(f); }
  void SetTargetPos(glm::vec2 pos, tl::GameObject* indicator, tl::GameObject* blinkExcl, tl::GameObject* shadow);
  void SetTargetPos(glm::vec2 pos, tl::GameObject* shadow);
  void Update() override;
};
