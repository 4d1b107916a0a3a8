#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/ref.hpp"
#include "game/level/water_projectile.hpp"

/// A mortar shot of the pirate ship: its sprite flies an arc above the straight path to the target
/// (the trajectory curve over the share of the way still to go) and turns along the rotation curve.
/// The pirate cheers when it lands next to the surfer.
class CannonBallMovement : public WaterProjectile {
 public:
  static constexpr float kArcHeight = 5.f;    // world units at a curve value of 1
  static constexpr float kCheerReach = 1.f;   // world units from the surfer

  bool istargetSetCannon = false;
  std::vector<glm::vec2> trajectoryCurve, rotationCurve;  ///< (share of the way, value) keys
  float distance = 0.f, trajectorytime = 0.f, curDistance = 0.f, curPercentage = 0.f;

  static void Describe(tl::FieldSet<CannonBallMovement>& f);
  void SetTargetPos(tl::Animator* pirateAnim, glm::vec2 pos, tl::GameObject* indicator, tl::GameObject* blinkExcl,
                    tl::GameObject* shadow);
  void SetTargetPos(glm::vec2 pos) { targetPos = pos; }
  void Update() override;

 private:
  tl::Ref<tl::Animator> _pirateAnim;
};
