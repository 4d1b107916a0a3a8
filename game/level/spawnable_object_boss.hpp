#pragma once
#include <array>

#include "engine/core/ref.hpp"
#include "game/common/obstacles.hpp"
#include "game/level/spawnable_object.hpp"

enum class DifficultyLevel : int { EASY = 0, MEDIUM = 1, HARD = 2 };

/// A boss part: it scrolls in like any part, stops the world when its stop point reaches the
/// player, runs its own attack cycle (in the subclass, while its status is Spawn) and releases the
/// world again. A boss arrives only while the world moves or already waits for it; in any other wait
/// (a stunt, a respawn) it holds at its stop point until the world moves again, so it never scrolls
/// past the surfer. Its routines stop when the part is released.
class SpawnableObjectBoss : public SpawnableObject {
 public:
  enum class BossState : int { Move = 0, Spawn = 1, End = 2 };
  static constexpr float kArrivalDistance = 0.5f;  // world units between the pivot and the stop point
  static constexpr float kBlinkSeconds = 0.2f;     // s of alert time between flips of a warning mark

  tl::Ref<tl::Transform> stopPosTrans;  ///< where the boss stops
  tl::Ref<tl::Transform> bossPosTrans;  ///< the boss body, shown on arrival
  BossState _bossStatus = BossState::Move;
  BossType bossType = BossType::NONE;
  DifficultyLevel difficultyLevel = DifficultyLevel::EASY;

  template <class T>
  static void DescribeBoss(tl::FieldSet<T>& f) {
    DescribePart(f);
    f.template Ref<tl::Transform>("stopPosTrans", &SpawnableObjectBoss::stopPosTrans)
        .template Ref<tl::Transform>("bossPosTrans", &SpawnableObjectBoss::bossPosTrans)
        .template Field<BossType>("bossType", &SpawnableObjectBoss::bossType);
  }

  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate(float playerSpeed) override;
  void Finish() override;
  /// True: the world waits for the boss (status Spawn). False: the world moves on (status End) and
  /// the spawner may lay the next parts at once.
  void SetBossStatus(bool isBossAlive);

  glm::vec3 GetStopPosition() const;
  tl::Transform* GetBossParentTrans() const { return bossPosTrans.Get(); }
  glm::vec3 GetBossParentPos() const;
  tl::GameObject* GetBossParentGO() const;

  /// min(2, whole minutes of ride time): EASY below a minute, MEDIUM below two, HARD after.
  static DifficultyLevel DifficultyFor(float rideTimeSeconds);
  /// The entry of a three-entry table for the level.
  template <class V>
  static V ByLevel(DifficultyLevel level, const std::array<V, 3>& table) {
    return table[static_cast<int>(level)];
  }

  /// A boss strike that reaches the surfer: nothing with collisions off or during a respawn; the
  /// shield is used up instead of a fall; otherwise the surfer falls with the boss's game-over line.
  /// True when the surfer fell.
  static bool HitPlayer(Obstacles boss);
  /// Grows `alertTime` by the frame × `multiplier`; past the blink period `mark` flips. True on a flip.
  static bool Blink(float& alertTime, float multiplier, tl::GameObject* mark);

 protected:
  /// One Spawn frame of the boss's own cycle, after the base step.
  virtual void OnSpawnFrame() {}
  void SetDifficulty();
  static MovmentCaseType Movement();
  /// The world is waiting for a continue.
  static bool Respawning() { return Movement() == MovmentCaseType::WAIT_FOR_RESPAWN; }
  /// Waits while the surfer is down; done once a continue has brought the world back.
  static tl::Routine WaitOutRespawn();
  static void Report(int subId, int visit);
  static tl::Transform* Player();
  static int Direction();
};
