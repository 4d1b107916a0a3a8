#pragma once
#include <array>

#include <glm/vec3.hpp>

#include "game/level/spawnable_object_boss.hpp"

namespace tl {
class Animator;
}

/// The shark: it follows the surfer's height for a few seconds under a warning mark, then crosses
/// at speed and bites whoever is close.
class SpawnableObjectShark : public SpawnableObjectBoss {
 public:
  static constexpr std::array<float, 3> kPlayerFollowTime{5.f, 4.f, 3.f};         // s
  static constexpr std::array<float, 3> kSharkAttackEvadeTimer{0.75f, 0.6f, 0.5f};  // s
  static constexpr float kFollowAbove = 1.f;   // world units above the surfer it follows
  static constexpr float kCeiling = 1.2f;      // above this it eases back to kCeilingTarget
  static constexpr float kCeilingTarget = 1.1f;
  static constexpr float kBiteReach = 4.5f;    // world units, inclusive
  static constexpr float kCrossTo = 50.f;      // world units along the surf side
  static constexpr float kAfterBite = 2.5f;    // s
  static constexpr int kMissionKey = 1;

  bool isBossReachedPosition = false, isAttackingPlayer = false, canMoveShark = false;
  float playerFollowTime = 5.f, sharkMoveSpeed = 18.f, sharkAttackEvadeTimer = 0.75f, followTimer = 0.f;
  tl::Ref<tl::GameObject> sharkObject, sharkIndicator, sharkIndicatorExcl;
  float alertTimerMultiplier = 1.f, alertTime = 0.f;
  float refVelocity = 0.f, followSpeed = 0.3f;
  glm::vec3 sharkTriggerOffset{0.f, -1.f, 0.f};

  static void Describe(tl::FieldSet<SpawnableObjectShark>& f);
  void Start() override;

 protected:
  void OnSpawnFrame() override;

 private:
  tl::Routine Attack();
  tl::Ref<tl::Animator> SharkAnimator;
};
