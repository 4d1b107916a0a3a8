#pragma once
#include <array>

#include "game/level/spawnable_object_boss.hpp"

namespace tl {
class Animator;
}

/// The pirate ship: it sails into place and its mortar fires a shot at the surfer's place each turn,
/// marked on the water; the pirate sulks when the turns are over and the ship sails off.
class SpawnableObjectPirateShip : public SpawnableObjectBoss {
 public:
  static constexpr std::array<float, 3> kAttackEvadeTimer{2.f, 1.f, 0.75f};  // s after each shot
  static constexpr float kLowestAim = -6.8f, kHighestAim = 2.2f;  // world Y band a shot may be aimed in
  static constexpr float kFirstShot = 2.f, kShootDelay = 0.4f, kSulk = 2.f, kSailOff = 3.f;  // s
  static constexpr float kSettleSeconds = 0.5f;   // smoothing of the ship's way into place
  static constexpr float kSailOffX = 30.f;        // world units along the surf side
  static constexpr float kSailOffSpeed = 3.f;     // world units per second
  static constexpr int kMissionKey = 4;

  float alertTimerMultiplier = 1.f, alertTime = 0.f;
  bool isBossReachedPosition = false, isAttacked = false, isBossFinishedAttack = false;
  tl::Ref<tl::GameObject> mortarAnim, pirateAnim;  ///< the mortar and the pirate, with their animators
  float attackTimer = 0.f, timeBetweenAttacks = 0.f, attackEvadeTimer = 2.f;
  int noOfAttacks = 4, attackCount = 0;
  tl::Ref<tl::GameObject> CannonBallPrefab, blinkIndicator, rockShadow;  ///< templates, inactive in the part
  tl::Ref<tl::Transform> mortarShootPosition, pirateShip;
  float offsetVal = 1.f, speed = 2.f, height = 0.1f, refV = 0.f;

  static void Describe(tl::FieldSet<SpawnableObjectPirateShip>& f);
  void Start() override;
  void Finish() override;

 protected:
  void OnSpawnFrame() override;

 private:
  tl::Routine Mortar();
  tl::Routine EndSequence();
  void Fire(glm::vec3 target);
  static void Trigger(const tl::Ref<tl::GameObject>& object, const char* trigger);
};
