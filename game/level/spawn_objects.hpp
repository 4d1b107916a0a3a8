#pragma once
#include <functional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/level_types.hpp"
#include "game/common/player_state.hpp"
#include "game/level/spawn_sequence.hpp"
#include "game/level/theme_data.hpp"

namespace tl {
class Collider2D;
template <class T>
class FieldSet;
}  // namespace tl

/// Streams the run's level parts: picks the kind of the next part (SpawnSequence), the template within
/// its list by the ride-time window, places it 3 to 7 units after the previous part's end, and creates
/// the fly-board course when the FLY_BOARD power-up is taken. Also shows the in-wave-zone marker and
/// the air-stunt arrow. One instance in the game scene; it registers in LevelDataManager.
class SpawnObjects : public tl::Component {
 public:
  static constexpr float kOpeningDelay = 1.2f;  // s before the first parts
  static constexpr float kLoopIdle = 0.25f;     // s between checks of the spawn loop
  static constexpr float kInWaveZoneY[] = {-1.2f, -0.35f, -0.35f, -1.2f, -0.35f};  // by customStuntInt − 4

  /// Creates `key` at a world pose under `parent` and calls back with the object (null on failure).
  /// Defaults to the asset gateway; tests hand in their own.
  using Instantiator = std::function<tl::Routine(std::string key, glm::vec3 position, glm::quat rotation,
                                                 tl::Transform* parent, std::function<void(tl::GameObject*)> done)>;

  tl::Ref<tl::Transform> extrasPlayerTransPos, jetSkiTransPos, obstaclesSpawnTransPos, obstaclesSpawnTransPosNew,
      vfxSpawnTransPos, startSpawnTransPos;
  tl::Ref<tl::GameObject> InWaveZoneSprite, AirArrowSprite;

  SpawnableObjectStruct easySpawnItems, defaultSpawnItems, coinsSpawnItems, landSpawnItems, powerUpSpawnItems,
      bossSpawnItems, miniBossSpawnItems, testSpawnItems;
  SpawnSequence sequence;
  tl::Ref<tl::Transform> lastSpawnTrans, lastPowerSpawnTrans;
  BossType CurrentBossType = BossType::NONE;
  /// The boss in view that has not yet let the world go (null when none): a continue waits for it.
  tl::Ref<tl::Component> bossAhead;
  bool isInitDone = false, canSpawnNewOne = false, waitForSpawnNewOne = false;
  Instantiator instantiate;

  static void Describe(tl::FieldSet<SpawnObjects>& f);
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  SpawnObjectType UpcomingSpawnTypeIs() const { return nextSpawnType_; }
  /// Set by parts as they come into view; ON_POWERUP and TEST are ignored.
  void SetUpcomingSpawnTypeIs(SpawnObjectType value);
  SpawnObjectType lastSpawnType() const { return sequence.lastSpawnType; }
  tl::Transform* powerUpSpawnTrans() const { return startSpawnTransPos.Get(); }
  tl::Transform* ObstaclesSpawnTransPosNew() const { return obstaclesSpawnTransPosNew.Get(); }
  tl::Collider2D* GetInWaveZoneCol() const { return inWaveZoneCol_.Get(); }

  void SpawnPowerUpPart();
  void SpawnObjectsOnRespawn();
  void SpawnNewItemsAfteBoss();
  /// The distance gate, once a frame.
  void OnUpdate(float playerSpeed);
  void IsInWaveZone(bool show);
  void IsInAirStunt(bool show);
  void OnStateChange(PlayerState state);

  /// The list a kind is laid from.
  const SpawnableObjectStruct& ListFor(SpawnObjectType kind) const;

 private:
  tl::Routine OpeningSequence();
  tl::Routine SpawnLoop();
  tl::Routine SpawnNextPart(const SpawnableObjectStruct* list, float offset);
  tl::Routine CreatePowerUpPart(std::string key, glm::vec3 position);
  void StartSpawnLoop();
  int Direction() const;
  tl::Routine Create(const std::string& key, glm::vec3 position, glm::quat rotation, tl::Transform* parent,
                     std::function<void(tl::GameObject*)> done);

  SpawnObjectType nextSpawnType_ = SpawnObjectType::DEFAULT;
  tl::RoutineHandle spawnCoroutine_;
  tl::Ref<tl::Collider2D> inWaveZoneCol_;
  tl::Subscription updateSub_, inWaveSub_, airSub_, stateSub_;
};
