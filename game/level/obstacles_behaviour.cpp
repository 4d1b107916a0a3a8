/*
 * Watches one obstacle while it is enabled. Each update event first checks whether the obstacle
 * has met the in-wave zone during a trick, which swaps it for a coin, and otherwise measures the
 * distance to the surfer for a near miss. The two flags tie these paths together: a running trick
 * suspends near-miss checks, and a finished near miss or coin swap closes them until the component
 * is disabled.
 */
#include "game/level/obstacles_behaviour.hpp"

#include <algorithm>

#include <box2d/box2d.h>
#include <glm/geometric.hpp>

#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/spawn_objects.hpp"
#include "game/level/world_hooks.hpp"

void ObstaclesBehaviour::Describe(tl::FieldSet<ObstaclesBehaviour>& f) {
  f.Asset("coinAsset", &ObstaclesBehaviour::coinAsset)
      .Field("nearMissRange", &ObstaclesBehaviour::nearMissRange)
      .Field("obstacle", &ObstaclesBehaviour::obstacle);
}
TL_REGISTER_COMPONENT(ObstaclesBehaviour);

namespace {
/// The point of the collider's shape nearest to `point` (its box, as the zone is an upright box).
glm::vec2 ClosestPoint(const tl::Collider2D& collider, glm::vec2 point) {
  b2Fixture* fixture = collider.fixture();
  // Without a fixture there is no shape to measure, so the collider's own position stands in.
  if (!fixture) return collider.transform()->position();
  b2AABB box;
  fixture->GetShape()->ComputeAABB(&box, fixture->GetBody()->GetTransform(), 0);
  // A point inside the box clamps to itself, so its distance to the zone comes out as 0.
  return {std::clamp(point.x, box.lowerBound.x, box.upperBound.x),
          std::clamp(point.y, box.lowerBound.y, box.upperBound.y)};
}
}  // namespace

void ObstaclesBehaviour::OnEnable() {
  isStuntStated = false;
  updateSub_ = GameManager::OnUpdateEvent.Subscribe([this](float speed) { OnUpdate(speed); });
  zoneSub_ = GameManager::InWaveZoneEvent.Subscribe([this](bool on) { OnInWaveZone(on); });
}

void ObstaclesBehaviour::OnDisable() {
  updateSub_.Reset();
  zoneSub_.Reset();
  // The coin hangs under the obstacle's parent, not under the obstacle, so it has to be switched
  // off here explicitly.
  if (tl::GameObject* coin = _coinObj.Get()) coin->SetActive(false);
  _coinObj = {};
  isNearMissed = false;
}

void ObstaclesBehaviour::OnUpdate(float) {
  const glm::vec3 here = transform()->position();
  if (isStuntStated) {
    SpawnObjects* spawner = LevelDataManager::Instance ? LevelDataManager::Instance->GetSpawnObjects.Get() : nullptr;
    const tl::Collider2D* zone = spawner ? spawner->GetInWaveZoneCol() : nullptr;
    const tl::Transform* start = spawner ? spawner->startSpawnTransPos.Get() : nullptr;
    if (zone && zone->enabled() && zone->gameObject()->activeInHierarchy() && start) {
      const glm::vec2 closest = ClosestPoint(*zone, {here.x, here.y});
      if (glm::distance(closest, glm::vec2(here)) <= kZoneTouch && here.x < start->position().x) TurnIntoCoin();
    }
  }
  // TurnIntoCoin sets isNearMissed, so an obstacle swapped a few lines above also stops here and
  // reports no near miss in the same update.
  if (isStuntStated || isNearMissed) return;
  const tl::Transform* player = WorldHooks::Surfer().playerTransform();
  if (!player) return;
  const glm::vec3 p = player->position();
  if (glm::distance(glm::vec2(p), glm::vec2(here)) >= nearMissRange) return;
  const bool counted = WorldHooks::Missions().CheckAndTrack_Common_Counted(
      MissionsType::Obstacles, static_cast<int>(obstacle), SubMissionType::None, 0);
  // A counted shark pass is reported again while the shark stays close.
  isNearMissed = !(obstacle == Obstacles::Shark && counted);
}

void ObstaclesBehaviour::TurnIntoCoin() {
  // Both flags change before the early return below, so even without a coin asset or parent the
  // swap is not retried on the next update.
  isStuntStated = false;
  isNearMissed = true;
  if (transform()->childCount() > 0) transform()->GetChild(0)->gameObject()->SetActive(false);
  tl::Transform* parent = transform()->parent();
  if (coinAsset.empty() || !parent) return;
  // The callback can run after this component is gone, so it holds a Ref and tests it before
  // storing the coin.
  tl::Ref<ObstaclesBehaviour> self(this);
  StartRoutine(LevelAssets::Instantiate(coinAsset, parent->position(), parent->rotation(), parent,
                                        [self](tl::GameObject* made) {
                                          if (self) self->_coinObj = made;
                                        }));
}
