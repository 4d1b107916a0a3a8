/*
 * Adds per-frame scrolling to the theme listener: the update event passes the player's speed to
 * OnUpdate, which shifts the children once `isInitDone` is true. SetUpMover takes the measurements
 * and the working speed ratio but leaves that flag unset.
 */
#include "game/themes/base_theme_move_listener.hpp"

#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/spawn_objects.hpp"

void BaseThemeMoveListener::OnEnable() {
  // The base call must stay, or theme changes no longer reach this listener.
  BaseThemeChangeListener::OnEnable();
  updateSub_ = GameManager::OnUpdateEvent.Subscribe([this](float speed) { OnUpdate(speed); });
}

void BaseThemeMoveListener::OnDisable() {
  BaseThemeChangeListener::OnDisable();
  updateSub_.Reset();
}

int BaseThemeMoveListener::Direction() { return GameManager::instance ? GameManager::instance->playerDirection : 1; }

bool BaseThemeMoveListener::VolcanoHolds() const {
  if (!stopForBossMove || !LevelDataManager::Instance) return false;
  const SpawnObjects* spawner = LevelDataManager::Instance->GetSpawnObjects.Get();
  return spawner && spawner->CurrentBossType == BossType::VOLCANO;
}

void BaseThemeMoveListener::SetUpMover() {
  cam_ = tl::Camera::main();
  glm::ivec2 screen = tl::Camera::kDefaultScreenSize;
  if (tl::Camera* cam = cam_.Get()) {
    minEdge = cam->rect.x;
    maxEdge = cam->rect.w;
    screen = cam->screenSize();
  }
  // Headless there may be no output to measure: a virtual screen of the default size stands in.
  if (screen.x <= 0 || screen.y <= 0) screen = tl::Camera::kDefaultScreenSize;
  screenWidthInt = screen.x;
  screeHeightInt = screen.y;
  const float ortho = cam_ ? cam_->orthographicSize : 5.f;
  // The casts avoid integer division, and the fallback above rules out a zero height: 5 × 1920 /
  // 1080 gives about 8.89.
  horzExtent = ortho * static_cast<float>(screenWidthInt) / static_cast<float>(screeHeightInt);
  SpeedRatioTemp = SpeedRatio;
}

void BaseThemeMoveListener::OnUpdate(float playerSpeed) {
  if (!isInitDone) return;
  ScrollChildren(playerSpeed);
}

void BaseThemeMoveListener::ScrollChildren(float signedSpeed) {
  // Positive speed moves children towards negative x: speed 6, frame time 0.02 s and ratio 0.5
  // give a step of -0.06. When not bidirectional, speed -6 gives the same step.
  speedVal = -(tl::Time::deltaTime() * (IsBidirectionalMovement ? signedSpeed : std::abs(signedSpeed)));
  for (tl::Transform* child : transform()->children()) child->Translate({speedVal * SpeedRatioTemp, 0.f, 0.f}, false);
}
