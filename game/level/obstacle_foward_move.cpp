/*
 * Moves its object along x on each update event while the component is enabled and canMoveForward
 * is set. Enabling subscribes and disabling unsubscribes, so a disabled obstacle stays put.
 */
#include "game/level/obstacle_foward_move.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/spawn_objects.hpp"

void ObstacleFowardMove::Describe(tl::FieldSet<ObstacleFowardMove>& f) {
  f.Field("speedRange", &ObstacleFowardMove::speedRange).Field("canMoveForward", &ObstacleFowardMove::canMoveForward);
}
TL_REGISTER_COMPONENT(ObstacleFowardMove);

void ObstacleFowardMove::OnEnable() {
  updateSub_ = GameManager::OnUpdateEvent.Subscribe([this](float speed) { OnUpdate(speed); });
}

void ObstacleFowardMove::OnDisable() { updateSub_.Reset(); }

void ObstacleFowardMove::OnUpdate(float playerSpeed) {
  if (!canMoveForward) return;
  const SpawnObjects* spawner = LevelDataManager::Instance ? LevelDataManager::Instance->GetSpawnObjects.Get() : nullptr;
  // A missing level data manager or spawner counts as no land ahead, so the plain player speed
  // applies; kLandFactor scales it when LAND comes next.
  const bool landNext = spawner && spawner->UpcomingSpawnTypeIs() == SpawnObjectType::LAND;
  speedVal = speedRange * tl::Time::deltaTime() * (landNext ? playerSpeed * kLandFactor : playerSpeed);
  transform()->Translate({speedVal, 0.f, 0.f}, false);
}
