/*
 * Rolls for an obstacle each time the section is enabled: a template, a slot and a chance are
 * drawn, and the created object is kept so that OnDisable can release it.
 */
#include "game/level/land_obstacle_controller.hpp"

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_random.hpp"

void LandObstacleController::Describe(tl::FieldSet<LandObstacleController>& f) {
  f.Refs("possiblePlacementPositions", &LandObstacleController::possiblePlacementPositions)
      .Asset("landObstacles", &LandObstacleController::landObstacles);
}
TL_REGISTER_COMPONENT(LandObstacleController);

void LandObstacleController::OnEnable() {
  if (landObstacles.empty() || possiblePlacementPositions.empty()) {
    tl::Log::Error("land section \"", gameObject()->name(), "\" has no obstacle templates or no slots for them");
    return;
  }
  LevelRandom& random = LevelRandom::Get();
  const std::string& key = landObstacles[random.Range(0, static_cast<int>(landObstacles.size()))];
  tl::Transform* slot = possiblePlacementPositions[random.Range(0, static_cast<int>(possiblePlacementPositions.size()))].Get();
  // Value is drawn even when the slot is null, so an enabling with filled lists makes three draws
  // whether or not it places anything. A draw of exactly 0.8 places nothing.
  if (random.Value() <= kPlaceAbove || !slot) return;
  tl::Ref<LandObstacleController> self(this);
  StartRoutine(LevelAssets::Instantiate(key, slot->position(), glm::quat(1.f, 0.f, 0.f, 0.f), slot,
                                        [self](tl::GameObject* made) {
                                          if (self) self->Obstacle = made;
                                        }));
}

void LandObstacleController::OnDisable() {
  if (tl::GameObject* made = Obstacle.Get()) LevelAssets::Release(made);
  // Emptied so that a later disabling without a new obstacle does not release the old one again.
  Obstacle = {};
}
