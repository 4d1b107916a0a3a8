/*
 * Carries a level part from being enabled to being released. Enabling subscribes it to the game's
 * frame event and starts loading at most one pickup, which arrives later through a callback. A
 * frame then runs in a fixed order: release test, report to the spawner on coming into view,
 * scrolling. The release test also refreshes the travel direction that the scroll test reads, so
 * the two can't be swapped. Once finished_ is set, the later steps are skipped.
 */
#include "game/level/spawnable_object.hpp"

#include <glm/geometric.hpp>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/coin_slot.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/level_random.hpp"
#include "game/level/spawn_objects.hpp"

TL_REGISTER_COMPONENT(SpawnableObject);

namespace {
// Drops Z, so directions are compared in the XY plane. A zero-length input gives a zero vector
// instead of a division by zero; its dot product is 0, which passes the <= 0 scroll test and fails
// the < 0 release test.
glm::vec2 Normalised(glm::vec3 v) {
  const glm::vec2 flat(v.x, v.y);
  const float length = glm::length(flat);
  return length > 0.f ? flat / length : glm::vec2(0.f);
}
}  // namespace

glm::vec3 SpawnableObject::PivotPosition() {
  return LevelDataManager::Instance ? LevelDataManager::Instance->GetMyPosition() : glm::vec3(0.f);
}

SpawnObjects* SpawnableObject::Spawner() {
  return LevelDataManager::Instance ? LevelDataManager::Instance->GetSpawnObjects.Get() : nullptr;
}

void SpawnableObject::Awake() {
  for (CoinSlot* slot : gameObject()->GetComponentsInChildren<CoinSlot>(true)) childCoinsArray_.emplace_back(slot);
}

void SpawnableObject::OnEnable() {
  // OnUpdate is virtual, so a subclass override runs through this same subscription. The lambda
  // holds a raw this, which is why OnDisable resets both subscriptions.
  updateSub_ = GameManager::OnUpdateEvent.Subscribe([this](float speed) { OnUpdate(speed); });
  powerUpSub_ = GameManager::OnPowerUpCollectEvent.Subscribe([this](PowerUpType t) { OnPowerUpCollected(t); });
  if (!pickup_) PlacePickup();
}

void SpawnableObject::OnDisable() {
  updateSub_.Reset();
  powerUpSub_.Reset();
}

void SpawnableObject::PlacePickup() {
  LevelDataManager* level = LevelDataManager::Instance;
  if (powerUpTransArray.empty() || !level) return;
  // The upper bound must be exclusive: with 3 slots the valid indices are 0 to 2.
  tl::Transform* slot = powerUpTransArray[LevelRandom::Get().Range(0, static_cast<int>(powerUpTransArray.size()))].Get();
  if (!slot) return;
  std::string key;
  // A collectable is drawn only when no power-up came up. A power-up with an empty item key places
  // nothing.
  currentPowerUpVal = level->GetPowerUpData();
  if (currentPowerUpVal.powerUpType != PowerUpType::NONE) {
    key = currentPowerUpVal.powerUpItem;
  } else {
    currentCollectVal = level->GetCollectableData();
    if (currentCollectVal.collectableType != CollectableType::NONE) key = currentCollectVal.collectableItem;
  }
  if (key.empty()) return;
  // The load can finish after the part is gone, so the callback tests this handle before touching
  // the part.
  tl::Ref<SpawnableObject> self(this);
  const bool flyBoard = currentPowerUpVal.powerUpType == PowerUpType::FLY_BOARD;
  StartRoutine(LevelAssets::Instantiate(key, slot->position(), slot->rotation(), transform(),
                                        [self, flyBoard](tl::GameObject* made) {
                                          if (!self || !made) return;
                                          self->pickup_ = made;
                                          if (flyBoard) self->StartRoutine(self->FlyBoardCheck());
                                        }));
}

tl::Routine SpawnableObject::FlyBoardCheck() {
  // A fly board must not come up while a boss or a land section is next: the course would cross it.
  const int startIndex = transform()->GetSiblingIndex();
  // Starting at sibling index 5, the wait ends when the index reads 4, that is when one sibling
  // before this part has left.
  auto olderReleased = [this, startIndex] { return transform()->GetSiblingIndex() == startIndex - 1; };
  tl::WaitUntil untilOlderReleased(olderReleased);
  co_await untilOlderReleased;
  // Looks right away, then again after 1 and 2 seconds; one sighting of a boss or land section
  // hides the pickup and ends the checks.
  for (int i = 0; i < 3; ++i) {
    SpawnObjects* spawner = Spawner();
    const SpawnObjectType last = spawner ? spawner->lastSpawnType() : SpawnObjectType::DEFAULT;
    if (last == SpawnObjectType::BOSS || last == SpawnObjectType::LAND) {
      if (tl::GameObject* p = pickup_.Get()) p->SetActive(false);
      co_return;
    }
    co_await tl::WaitForSeconds{1.f};
  }
}

tl::Transform* SpawnableObject::GetEndTrans() const { return endTrans ? endTrans.Get() : transform(); }
glm::vec3 SpawnableObject::GetEndPosition() const { return GetEndTrans()->position(); }

void SpawnableObject::OnUpdate(float playerSpeed) {
  calculateToResetPlatform();
  if (finished_) return;
  SpawnObjects* spawner = Spawner();
  tl::Transform* start = spawner ? spawner->startSpawnTransPos.Get() : nullptr;
  const glm::vec3 here = transform()->position();
  // start came from spawner, so a non-null start also proves spawner non-null for the call below.
  // The flag keeps later frames from reporting again.
  if (!isInsideView && start && glm::distance(here, start->position()) <= kInViewDistance) {
    isInsideView = true;
    const bool asDefault =
        currentSpawnType == SpawnObjectType::DEFAULT_EASY || currentSpawnType == SpawnObjectType::MINI_BOSS;
    spawner->SetUpcomingSpawnTypeIs(asDefault ? SpawnObjectType::DEFAULT : currentSpawnType);
  }
  const MovmentCaseType movement =
      LevelDataManager::Instance ? LevelDataManager::Instance->ObstacleMovmentCase() : MovmentCaseType::MOVING;
  bool scroll = movement == MovmentCaseType::MOVING;
  if (!scroll && start && movement != MovmentCaseType::WAIT_FOR_INTRO && movement != MovmentCaseType::WAIT_FOR_RESPAWN) {
    lvlToItemDir = Normalised(start->position() - here);
    // While the world waits, a part goes on if the start point isn't on the side it travels to.
    // Travelling toward −X with the start at 20, a part at 10 gets −1 and scrolls, while one at 30
    // gets +1 and holds.
    scroll = glm::dot(lvlToItemDir, itemInWorldDir) <= 0.f;
  }
  if (scroll) movePlatform(playerSpeed);
}

void SpawnableObject::movePlatform(float playerSpeed) {
  // At speed 10 and a 0.02 s frame the step is −0.2 on local X.
  speedVal = -(tl::Time::deltaTime() * playerSpeed);
  glm::vec3 p = transform()->localPosition();
  p.x += speedVal;
  transform()->SetLocalPosition(p);
}

void SpawnableObject::calculateToResetPlatform() {
  if (finished_) return;
  // With the scale: a part laid under the mirrored parent of the −X side scrolls toward world +X.
  const glm::vec3 left = transform()->TransformPoint({-1.f, 0.f, 0.f}) - transform()->position();
  itemInWorldDir = Normalised(left);
  const glm::vec3 pivot = PivotPosition();
  const glm::vec3 end = GetEndPosition();
  lvlToItemDir = Normalised(pivot - end);
  const glm::vec2 gap(pivot.x - end.x, pivot.y - end.y);
  // Distance alone would also match a part still far ahead, so the direction has to agree. With
  // the pivot at 0 and travel toward −X, an end at −31 gives a dot of −1 and is released; an end
  // at +31 gives +1 and stays.
  if (glm::length(gap) > kReleaseBehind && glm::dot(itemInWorldDir, lvlToItemDir) < 0.f) Finish();
}

void SpawnableObject::OnPowerUpCollected(PowerUpType type) {
  if (type != PowerUpType::MAGNET || magnetCoinsGOArray.empty()) return;
  if (currentSpawnType == SpawnObjectType::DEFAULT_EASY || currentSpawnType == SpawnObjectType::MINI_BOSS) return;
  GameManager* hub = GameManager::instance;
  if (!hub) return;
  // Measured along the surf side, so the coins also come up when riding toward −X.
  const float d = static_cast<float>(hub->playerDirection);
  const float pivotX = PivotPosition().x;
  const float ahead = (transform()->position().x - pivotX) * d;
  const float endAhead = (GetEndPosition().x - pivotX) * d;
  const float reach = hub->playerSpeed * static_cast<float>(hub->powerupCoolDownTime[0]);
  // reach is the distance ridden at the current speed in the first cooldown time: 10 units/s for 8
  // s gives 80. A part starting at 20 and ending at 70 qualifies; one ending at 90 doesn't.
  if (ahead >= kMagnetCoinsAhead && endAhead < reach) {
    const int pick = LevelRandom::Get().Range(0, static_cast<int>(magnetCoinsGOArray.size()));
    if (tl::GameObject* group = magnetCoinsGOArray[pick].Get()) group->SetActive(true);
  }
}

void SpawnableObject::Finish() {
  if (finished_) return;
  // Set before the calls below, so a nested Finish returns at once.
  finished_ = true;
  if (tl::GameObject* p = pickup_.Get()) p->SetActive(false);
  for (auto& slot : childCoinsArray_) {
    if (CoinSlot* s = slot.Get()) s->Finish();
  }
  for (auto& group : magnetCoinsGOArray) {
    if (tl::GameObject* g = group.Get()) g->SetActive(false);
  }
  gameObject()->SetActive(false);
  // OnUpdate still reads finished_ after this returns, so the part has to outlive the current
  // frame step.
  LevelAssets::Release(gameObject());
}
