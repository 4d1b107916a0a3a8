/*
 * Sizes a coin course to the power-up's duration and closes the power-up when the surfer has
 * passed its end. Start turns speed and time into a length, moves the end marker there and starts
 * LayCoins, which fills one lane coin by coin. The frame event, subscribed only while the part is
 * enabled, drives OnUpdate: it puts the world on hold, checks for the end and then moves the part.
 * Finish switches the coins off.
 */
#include "game/level/spawnable_object_power_up.hpp"

#include <glm/geometric.hpp>

#include "engine/core/game_object.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/level_random.hpp"
#include "game/level/spawn_objects.hpp"

void SpawnableObjectPowerUp::Describe(tl::FieldSet<SpawnableObjectPowerUp>& f) {
  DescribePart(f);
  f.Asset("coinAsset", &SpawnableObjectPowerUp::coinAsset)
      .Ref("coinsParentTrans", &SpawnableObjectPowerUp::coinsParentTrans)
      .Field("offsetOnStart", &SpawnableObjectPowerUp::offsetOnStart);
}
TL_REGISTER_COMPONENT(SpawnableObjectPowerUp);

// The course takes no pickup and shows no magnet coins: only the frame event.
void SpawnableObjectPowerUp::OnEnable() {
  updateSub_ = GameManager::OnUpdateEvent.Subscribe([this](float speed) { OnUpdate(speed); });
}

// The subscribed lambda holds this, so the subscription must not outlast the enabled part.
void SpawnableObjectPowerUp::OnDisable() { updateSub_.Reset(); }

void SpawnableObjectPowerUp::Start() {
  GameManager* hub = GameManager::instance;
  const float speed = hub ? hub->playerSpeed : 0.f;
  const float seconds = hub ? static_cast<float>(hub->powerupCoolDownTime[3]) : 0.f;
  // Speed 10 for 8 s with an offset of 5 gives 85 units. The speed is read once, so later changes
  // do not resize the course; without a GameManager only the offset remains.
  distanceToCover = speed * seconds + offsetOnStart;
  if (tl::Transform* end = endTrans.Get()) {
    glm::vec3 p = end->localPosition();
    p.x = distanceToCover;
    end->SetLocalPosition(p);
  }
  StartRoutine(LayCoins());
}

tl::Routine SpawnableObjectPowerUp::LayCoins() {
  if (coinAsset.empty() || powerUpTransArray.empty()) co_return;
  const int lanes = std::min(kLanes, static_cast<int>(powerUpTransArray.size()));
  // Drawn once, before the loop, so the whole course stays on one lane.
  const int lane = LevelRandom::Get().Range(0, lanes);
  tl::Transform* parent = coinsParentTrans ? coinsParentTrans.Get() : transform();
  // Laid in the course's own frame, so the coins follow the part wherever it stands and on either side.
  for (float x0 = 0.f; distanceToCover >= x0; x0 += kCoinSpacing) {
    tl::Transform* slot = powerUpTransArray[lane].Get();
    if (!slot) co_return;
    const float y = parent->InverseTransformPoint(slot->position()).y;
    // Only the height comes from the lane. With an offset of 5 the first coins stand at X 5, 6.5
    // and 8 in the parent's frame.
    const glm::vec3 world = parent->TransformPoint({x0 + offsetOnStart, y, 0.f});
    tl::GameObject* made = nullptr;
    tl::Routine creating = LevelAssets::Instantiate(coinAsset, world, parent->rotation(), parent,
                                      [&made](tl::GameObject* g) { made = g; });
    co_await creating;
    if (made) allCoinsList_.emplace_back(made);
  }
}

void SpawnableObjectPowerUp::OnUpdate(float playerSpeed) {
  calculateToResetPlatform();
  if (finished_) return;
  LevelDataManager* level = LevelDataManager::Instance;
  GameManager* hub = GameManager::instance;
  // Testing for WAIT_FOR_POWERUP keeps the change from being requested again on each frame of the
  // hold.
  if (level && level->CurrentPowerUp() == PowerUpType::FLY_BOARD &&
      level->ObstacleMovmentCase() != MovmentCaseType::WAIT_FOR_POWERUP) {
    const SpawnObjects* spawner = level->GetSpawnObjects.Get();
    const tl::Transform* start = spawner ? spawner->startSpawnTransPos.Get() : nullptr;
    if (start && glm::distance(transform()->position(), start->position()) >= kHoldAfter) {
      level->ChangeMovement(MovmentCaseType::WAIT_FOR_POWERUP, MovementCause::FlyBoardCourse);
    }
  }
  if (!ended_ && level && hub) {
    const float d = static_cast<float>(hub->playerDirection);
    // The direction makes the distance positive on both sides: with -1, a surfer at X -13 and an
    // end at X -10 give 3, just enough to end.
    const float past = (level->GetMyPosition().x - GetEndPosition().x) * d;
    if (past >= kEndPast) {
      // Raised once: the level data then schedules one return to MOVING.
      ended_ = true;
      // Cleared before the event is raised, so listeners already find the fly board gone.
      hub->hasFlyBoard = false;
      GameManager::OnPowerUpCollectEvent.Raise(PowerUpType::NONE);
    }
  }
  movePlatform(playerSpeed);
}

void SpawnableObjectPowerUp::Finish() {
  if (finished_) return;
  for (auto& coin : allCoinsList_) {
    if (tl::GameObject* c = coin.Get()) c->SetActive(false);
  }
  allCoinsList_.clear();
  SpawnableObject::Finish();
}
