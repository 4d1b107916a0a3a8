#pragma once
#include "game/level/spawnable_object_boss.hpp"

namespace tl {
class Animator;
}

/// The pufferfish boss: it swims across toward the surfer at a random height, puffs up and jumps
/// when it is close, and lets the world go once it has passed.
class SpawnableObjectPufferfish : public SpawnableObjectBoss {
 public:
  static constexpr float kLowestY = -4.f, kHighestY = 1.f;  // world units
  static constexpr float kScareDistance = 4.f;  // world units between the stop point and the fish
  static constexpr float kSwimTowardX = 40.f;
  static constexpr float kPassedDistance = 10.f;  // world units from the pivot

  bool isBossReachedPosition = false, isPufferScared = false, isPlaying = false;
  float fishSpeed = 6.f;
  tl::Ref<tl::GameObject> indicator;
  float yPos = 0.f, alertTimerMultiplier = 1.f, alertTime = 0.f, refVel = 0.f, distance = 0.f;
  tl::Ref<tl::GameObject> pufferAnim;  ///< the fish, with its animator

  static void Describe(tl::FieldSet<SpawnableObjectPufferfish>& f);
  void Start() override;

 protected:
  void OnSpawnFrame() override;
};
