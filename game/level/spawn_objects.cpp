/*
 * Lays the level ahead of the surfer as a chain of parts, each placed from the end of the one
 * before. Awake copies the theme's lists, Start launches the opening parts, and a polling loop
 * then lays one part whenever canSpawnNewOne is up. SpawnNextPart arms waitForSpawnNewOne, and
 * OnUpdate turns that into canSpawnNewOne once the last end is near enough. A fall closes both
 * flags and stops the loop until a respawn arms them again. Power-up parts are laid beside this
 * chain and leave its state alone.
 */
#include "game/level/spawn_objects.hpp"

#include <glm/geometric.hpp>

#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/level_random.hpp"
#include "game/level/spawnable_object.hpp"
#include "game/level/world_hooks.hpp"

void SpawnObjects::Describe(tl::FieldSet<SpawnObjects>& f) {
  f.Ref("extrasPlayerTransPos", &SpawnObjects::extrasPlayerTransPos)
      .Ref("jetSkiTransPos", &SpawnObjects::jetSkiTransPos)
      .Ref("obstaclesSpawnTransPos", &SpawnObjects::obstaclesSpawnTransPos)
      .Ref("obstaclesSpawnTransPosNew", &SpawnObjects::obstaclesSpawnTransPosNew)
      .Ref("vfxSpawnTransPos", &SpawnObjects::vfxSpawnTransPos)
      .Ref("startSpawnTransPos", &SpawnObjects::startSpawnTransPos)
      .Ref("InWaveZoneSprite", &SpawnObjects::InWaveZoneSprite)
      .Ref("AirArrowSprite", &SpawnObjects::AirArrowSprite);
}
TL_REGISTER_COMPONENT(SpawnObjects);

namespace {
GameManager* Hub() { return GameManager::instance; }
}  // namespace

// Gives -1 or 1 and not 0, so it can be used as a scale and as a sign; a missing GameManager or a
// direction of 0 counts as 1.
int SpawnObjects::Direction() const { return Hub() && Hub()->playerDirection < 0 ? -1 : 1; }

void SpawnObjects::Awake() {
  LevelDataManager* level = LevelDataManager::Instance;
  if (!level) {
    tl::Log::Error("the part spawner needs a LevelDataManager in the scene; no parts are laid");
    return;
  }
  level->GetSpawnObjects = this;
  level->GetSpawnParentTrans = vfxSpawnTransPos.Get();
  if (const ThemeData* theme = level->GetCurrentThemeData()) {
    // Takes the first row of the wanted kind; a kind the theme lacks leaves its list empty.
    auto fill = [theme](SpawnObjectType kind, SpawnableObjectStruct& list) {
      for (const auto& row : theme->spawnableObjects) {
        if (row.spawnObjectType == kind) {
          list = row.props;
          return;
        }
      }
    };
    fill(SpawnObjectType::DEFAULT_EASY, easySpawnItems);
    fill(SpawnObjectType::DEFAULT, defaultSpawnItems);
    fill(SpawnObjectType::COINS, coinsSpawnItems);
    fill(SpawnObjectType::LAND, landSpawnItems);
    fill(SpawnObjectType::ON_POWERUP, powerUpSpawnItems);
    fill(SpawnObjectType::BOSS, bossSpawnItems);
    fill(SpawnObjectType::MINI_BOSS, miniBossSpawnItems);
    fill(SpawnObjectType::TEST, testSpawnItems);
    sequence.coreSpawnWeightage = theme->GetCoreSpawnWeightage();
  } else {
    tl::Log::Error("the level data has no theme; no parts are laid");
  }
  // The values are matched by position to the fields of SpawnSequence::Lists, so their order must
  // follow that struct.
  sequence.lists = {!easySpawnItems.propsItems.empty(),    !defaultSpawnItems.propsItems.empty(),
                    !coinsSpawnItems.propsItems.empty(),   !landSpawnItems.propsItems.empty(),
                    !bossSpawnItems.propsItems.empty(),    !miniBossSpawnItems.propsItems.empty(),
                    !testSpawnItems.propsItems.empty()};
  // The roulette starts wholly on the boss side, with no weight on land.
  sequence.spawnWeightAgeData = {1.f, 0.f};
  // The first part has no predecessor, so the start point serves as the previous end.
  lastSpawnTrans = startSpawnTransPos.Get();
  if (tl::GameObject* zone = InWaveZoneSprite.Get(); zone && zone->transform()->childCount() > 0) {
    inWaveZoneCol_ = zone->transform()->GetChild(0)->gameObject()->GetComponent<tl::Collider2D>();
  }
}

void SpawnObjects::OnEnable() {
  updateSub_ = GameManager::OnUpdateEvent.Subscribe([this](float speed) { OnUpdate(speed); });
  inWaveSub_ = GameManager::InWaveZoneEvent.Subscribe([this](bool on) { IsInWaveZone(on); });
  airSub_ = GameManager::AirStuntEvent.Subscribe([this](bool on) { IsInAirStunt(on); });
  stateSub_ = GameManager::OnPlayerStateEvent.Subscribe([this](PlayerState s) { OnStateChange(s); });
}

void SpawnObjects::OnDisable() {
  updateSub_.Reset();
  inWaveSub_.Reset();
  airSub_.Reset();
  stateSub_.Reset();
}

void SpawnObjects::Start() {
  const int d = Direction();
  sequence.onlyBossMode = Hub() && Hub()->onlyBossMode;
  sequence.spawnTestOnly = Hub() && Hub()->spawnTestOnly;
  for (tl::Transform* t : {extrasPlayerTransPos.Get(), obstaclesSpawnTransPos.Get()}) {
    if (t) t->SetLocalScale({static_cast<float>(d), 1.f, 1.f});
  }
  if (tl::Transform* t = obstaclesSpawnTransPos.Get()) {
    glm::vec3 p = t->position();
    // For direction -1 a spawn point at x = 12 moves to x = -12.
    p.x *= static_cast<float>(d);
    t->SetPosition(p);
  }
  if (tl::Transform* jet = jetSkiTransPos.Get()) jet->SetEulerAngles({0.f, d <= 0 ? 180.f : 0.f, 0.f});
  // Everything is switched on first and the two markers are hidden afterwards; the other way
  // round, a marker among the children would be shown again.
  for (tl::Transform* child : transform()->children()) child->gameObject()->SetActive(true);
  if (tl::GameObject* zone = InWaveZoneSprite.Get()) zone->SetActive(false);
  if (tl::GameObject* arrow = AirArrowSprite.Get()) arrow->SetActive(false);
  StartRoutine(OpeningSequence());
  // At -1, the first ordinary part brings the counter to 0.
  sequence._lastCoreSpawnSince = -1;
  isInitDone = true;
}

tl::Routine SpawnObjects::OpeningSequence() {
  co_await tl::WaitForSeconds{kOpeningDelay};
  // The opening parts come straight from the easy list and leave the sequence's counter alone.
  // Each one is awaited, because the next is placed from the end it records.
  for (int i = 0; i < LevelDataManager::PRESPAWN_COUNT; ++i) co_await SpawnNextPart(&easySpawnItems, 0.f);
  StartSpawnLoop();
}

void SpawnObjects::StartSpawnLoop() {
  // Exactly one loop: a second start while one runs does nothing.
  if (spawnCoroutine_) return;
  spawnCoroutine_ = StartRoutine(SpawnLoop());
}

tl::Routine SpawnObjects::SpawnLoop() {
  while (true) {
    LevelDataManager* level = LevelDataManager::Instance;
    if (canSpawnNewOne && level && level->ObstacleMovmentCase() == MovmentCaseType::MOVING) {
      // Lowered before the await, so one opening of the gate pays for one part and a gate opened
      // while the part loads is not lost.
      canSpawnNewOne = false;
      const SpawnObjectType list = sequence.GetSpawnNextPart();
      // ListFor returns a reference to a member, so the pointer stays valid while the routine is
      // suspended.
      co_await SpawnNextPart(&ListFor(list), 0.f);
    } else {
      // An opened gate may therefore wait up to about 0.25 s before the loop notices it.
      co_await tl::WaitForSeconds{kLoopIdle};
    }
  }
}

const SpawnableObjectStruct& SpawnObjects::ListFor(SpawnObjectType kind) const {
  switch (kind) {
    case SpawnObjectType::DEFAULT_EASY: return easySpawnItems;
    case SpawnObjectType::COINS: return coinsSpawnItems;
    case SpawnObjectType::LAND: return landSpawnItems;
    case SpawnObjectType::BOSS: return bossSpawnItems;
    case SpawnObjectType::MINI_BOSS: return miniBossSpawnItems;
    case SpawnObjectType::TEST: return testSpawnItems;
    case SpawnObjectType::ON_POWERUP: return powerUpSpawnItems;
    // DEFAULT and any kind without a case of its own share this list.
    default: return defaultSpawnItems;
  }
}

void SpawnObjects::OnUpdate(float) {
  if (!isInitDone) return;
  LevelDataManager* level = LevelDataManager::Instance;
  // With no last part to measure from, the chain starts again at the start point: the gate opens
  // at once, the world is set moving and the loop is started if it is not running.
  if (!lastSpawnTrans) {
    lastSpawnTrans = startSpawnTransPos.Get();
    canSpawnNewOne = true;
    waitForSpawnNewOne = true;
    if (level) level->ChangeMovement(MovmentCaseType::MOVING, MovementCause::LastPartReleased);
    StartSpawnLoop();
  }
  if (waitForSpawnNewOne && level && lastSpawnTrans) {
    const float distance = glm::distance(level->GetMyPosition(), lastSpawnTrans->position());
    if (distance < static_cast<float>(LevelDataManager::PLAYER_DISTANCE_SPAWN_NEXT_PART)) {
      canSpawnNewOne = true;
      // Disarmed as the gate opens, so the same end does not open it again on the next update.
      waitForSpawnNewOne = false;
    }
  }
}

tl::Routine SpawnObjects::Create(const std::string& key, glm::vec3 position, glm::quat rotation, tl::Transform* parent,
                                 std::function<void(tl::GameObject*)> done) {
  return LevelAssets::Instantiate(key, position, rotation, parent, std::move(done));
}

// Lays one part from the list and then decides, by the kind last drawn, how the next one is
// released. A failed creation leaves lastSpawnTrans as it was, so the following part is measured
// from the same end.
tl::Routine SpawnObjects::SpawnNextPart(const SpawnableObjectStruct* list, float offset) {
  const int d = Direction();
  tl::Transform* parent = obstaclesSpawnTransPosNew.Get();
  tl::Transform* start = startSpawnTransPos.Get();
  if (!list->propsItems.empty() && lastSpawnTrans && start) {
    // With the last end at x = 20 and a gap of 5, the part goes to 25 for direction 1 and to 15
    // for -1. The placement, the height and the template come from one generator, so reordering
    // the draws changes what each receives.
    const float x = SpawnSequence::DrawPlacementX(lastSpawnTrans->position().x, d, offset);
    const float y = LevelRandom::Get().Range(list->minMaxYRange.x, list->minMaxYRange.y);
    const float z = start->position().z;
    const glm::quat rotation = parent ? parent->rotation() : glm::quat(1, 0, 0, 0);
    // x already lies on the surf side (the gap is signed), so the part goes there in world space.
    const glm::vec3 position(x, y, z);
    const float rideTime = Hub() ? Hub()->inGameRideTime : 0.f;
    const int index = SpawnSequence::DrawTemplate(static_cast<int>(list->propsItems.size()), rideTime);
    tl::Ref<SpawnObjects> self(this);
    tl::GameObject* made = nullptr;
    // Named before awaiting: g++ 12 destroys the temporaries of a co_await operand twice.
    tl::Routine creating = Create(list->propsItems[index], position, rotation, parent, [&made](tl::GameObject* g) { made = g; });
    co_await creating;
    // The component may have been destroyed during the await, so this check must precede any use
    // of its members.
    if (!self) co_return;
    if (made) {
      if (auto* part = made->GetComponent<SpawnableObject>()) {
        lastSpawnTrans = part->GetEndTrans();
      } else {
        tl::Log::Warn("level part ", list->propsItems[index], " has no SpawnableObject");
        // Without a SpawnableObject there is no end marker, so the next gap is measured from the
        // part's own origin.
        lastSpawnTrans = made->transform();
      }
    }
  } else if (list->propsItems.empty()) {
    tl::Log::Error("the theme has no level parts for the kind the spawner asked for");
  }
  switch (sequence.lastSpawnType) {
    // After coins the distance gate stays unarmed, and the chain pauses until something such as
    // SpawnNewItemsAfteBoss opens it.
    case SpawnObjectType::COINS: break;
    case SpawnObjectType::BOSS: {
      // The part after a boss follows at once. The draw yields COINS, or DEFAULT if there is no
      // coin list, so this recursion goes one level deep.
      const SpawnObjectType next = sequence.GetSpawnNextPart();
      co_await SpawnNextPart(&ListFor(next), 0.f);
      break;
    }
    default: waitForSpawnNewOne = true; break;
  }
}

void SpawnObjects::SpawnPowerUpPart() {
  if (powerUpSpawnItems.propsItems.empty()) return;
  tl::Transform* start = startSpawnTransPos.Get();
  if (!start) return;
  const int d = Direction();
  // Measured from the start point rather than the last part's end, so the course does not depend
  // on how far the chain has got.
  const float x = SpawnSequence::DrawPlacementX(start->position().x, d);
  const float y = LevelRandom::Get().Range(powerUpSpawnItems.minMaxYRange.x, powerUpSpawnItems.minMaxYRange.y);
  // Draws across the whole list, without the ride-time window that ordinary parts use.
  const int index = LevelRandom::Get().Range(0, static_cast<int>(powerUpSpawnItems.propsItems.size()));
  StartRoutine(CreatePowerUpPart(powerUpSpawnItems.propsItems[index], {x, y, start->position().z}));
}

// Takes the key and position by value, since the caller starts the routine without waiting and its
// locals end first.
tl::Routine SpawnObjects::CreatePowerUpPart(std::string key, glm::vec3 position) {
  tl::Transform* parent = obstaclesSpawnTransPosNew.Get();
  const glm::quat rotation = parent ? parent->rotation() : glm::quat(1, 0, 0, 0);
  tl::GameObject* made = nullptr;
  tl::Routine creating = Create(key, position, rotation, parent, [&made](tl::GameObject* g) { made = g; });
  co_await creating;
  if (!made) co_return;
  auto* part = made->GetComponent<SpawnableObject>();
  lastPowerSpawnTrans = part ? part->GetEndTrans() : made->transform();
}

void SpawnObjects::SetUpcomingSpawnTypeIs(SpawnObjectType value) {
  if (value == SpawnObjectType::ON_POWERUP || value == SpawnObjectType::TEST) return;
  // Read before nextSpawnType_ is overwritten below, as the event reports both the new kind and
  // the one being left.
  const bool previousWasBossSide = nextSpawnType_ == SpawnObjectType::COINS || nextSpawnType_ == SpawnObjectType::BOSS;
  GameManager::ToggleStuntEvent.Raise(value == SpawnObjectType::BOSS, previousWasBossSide);
  nextSpawnType_ = value;
}

void SpawnObjects::SpawnObjectsOnRespawn() {
  if (LevelDataManager* level = LevelDataManager::Instance) {
    // Only a boss still fighting holds the world; one that has already let go would leave it waiting.
    const bool boss = bossAhead && (nextSpawnType_ == SpawnObjectType::COINS || nextSpawnType_ == SpawnObjectType::BOSS);
    level->ChangeMovement(boss ? MovmentCaseType::WAIT_FOR_BOSS : MovmentCaseType::MOVING, MovementCause::Continued);
  }
  // Arms the distance gate rather than opening it, so a new part waits until the last end is
  // close. The loop is started again because a fall stopped it.
  waitForSpawnNewOne = true;
  StartSpawnLoop();
}

void SpawnObjects::SpawnNewItemsAfteBoss() {
  // Opens the gate that the COINS case of SpawnNextPart left closed, so the loop can lay a part
  // without a distance check.
  canSpawnNewOne = true;
  waitForSpawnNewOne = true;
}

void SpawnObjects::IsInWaveZone(bool show) {
  tl::GameObject* zone = InWaveZoneSprite.Get();
  if (!zone) return;
  zone->SetActive(show);
  if (!show) return;
  // Stunt values 4 to 8 map to indices 0 to 4: a value of 7 gives index 3 and a height of -1.2.
  // Other values leave the marker at its present height.
  const int index = static_cast<int>(WorldHooks::Surfer().customStunt()) - 4;
  if (index >= 0 && index < 5) {
    glm::vec3 p = zone->transform()->position();
    p.y = kInWaveZoneY[index];
    zone->transform()->SetPosition(p);
  }
}

void SpawnObjects::IsInAirStunt(bool show) {
  if (tl::GameObject* arrow = AirArrowSprite.Get()) arrow->SetActive(show);
}

void SpawnObjects::OnStateChange(PlayerState state) {
  if (state != PlayerState::FALL) return;
  canSpawnNewOne = false;
  waitForSpawnNewOne = false;
  StopRoutine(spawnCoroutine_);
  // StartSpawnLoop returns early while this handle is set, so it is emptied to let a respawn start
  // a new loop.
  spawnCoroutine_ = {};
}
