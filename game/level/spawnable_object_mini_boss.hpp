#pragma once
#include <string>
#include <vector>

#include "game/level/spawnable_obstacles.hpp"

namespace tl {
class Animator;
}
class ObstacleFowardMove;

/// An obstacle part with one mini boss (pufferfish, submarine or surfer) driven forward at the
/// player; one with an alert blinks its icon, twice as fast once it has reached the player.
class SpawnableObjectMiniBoss : public SpawnableObstacles {
 public:
  static constexpr float kBlinkSeconds = 0.3f;
  static constexpr float kStopDistance = 2.5f;  // world units from the pivot
  static constexpr int kFirstMissionKey = 5;    // mission key of mini boss 0

  tl::Ref<ObstacleFowardMove> miniBossForwardMove;
  std::vector<std::string> miniBossAsset;  ///< prefab keys: 0 pufferfish, 1 submarine, 2 surfer
  std::vector<std::string> triggerAnimVal;  ///< animator trigger per mini boss; empty = no alert
  bool isBossReachedStopPos = false;
  float alertTimerMultiplier = 1.f, alertTime = 0.f;
  bool isBossHasAlert = false;
  int curBossIndex = 0;

  static void Describe(tl::FieldSet<SpawnableObjectMiniBoss>& f);
  void Start() override;
  void OnUpdate(float playerSpeed) override;
  void Finish() override;

 protected:
  tl::Routine spawnRandomObjects() override;

 private:
  void Report(int visit);
  tl::Ref<tl::Animator> bossAnim_;
  tl::Ref<tl::GameObject> indicator_;
  bool reported_ = false;
};
