#pragma once
#include <array>
#include <vector>

#include <glm/vec2.hpp>

#include "game/level/spawnable_object_boss.hpp"

namespace tl {
class Animator;
}

/// The kraken: four tentacles rise from the water; every few seconds the first tentacle in the
/// surfer's row is marked and strikes it after a moment to dodge.
class SpawnableObjectKraken : public SpawnableObjectBoss {
 public:
  static constexpr int kTentacles = 4;
  static constexpr std::array<float, 3> kTimeBetweenAttacks{4.f, 3.f, 2.f};  // s
  static constexpr std::array<int, 3> kNoOfAttacks{4, 5, 7};
  static constexpr std::array<float, 3> kAttackEvadeTimer{1.f, 0.75f, 0.5f};  // s
  static constexpr float kRowBelow = 2.f;     // a tentacle strikes this far below its own Y
  static constexpr float kRowReach = 1.5f;    // a tentacle is picked for a surfer this close to its row
  static constexpr float kStrikeReach = 1.f;  // a strike hits a surfer this close to its row
  static constexpr float kSwingSeconds = 0.5f;
  static constexpr float kEndSeconds = 1.5f;
  static constexpr int kMissionKey = 2;

  std::vector<tl::Ref<tl::Transform>> krakenTentaclesTransform;
  std::vector<tl::Ref<tl::Animator>> krakenTentaclesAnimator, krakenRippleAnimator;
  std::vector<tl::Ref<tl::GameObject>> krakenTentaclesIndicator, krakenTentaclesIndicatorExcl;
  std::vector<glm::vec2> tentacleHitPosition;
  bool isBossReachedPosition = false, isAttackingFinished = false;
  float attackTimer = 0.f, timeBetweenAttacks = 4.f, attackEvadeTimer = 1.f;
  int noOfAttacks = 4, noOfTentaclesAttack = 0, attackCount = 0;
  float offsetAttackBuffer = 2.f;
  float alertTimerMultiplier = 2.f, alertTime = 0.f;
  tl::Ref<tl::GameObject> tentacleIndicator;

  static void Describe(tl::FieldSet<SpawnableObjectKraken>& f);
  void Start() override;

 protected:
  void OnSpawnFrame() override;

 private:
  tl::Routine Strike(int tentacle);
  tl::Routine EndSequence();
  void FinishAttackAll();
};
