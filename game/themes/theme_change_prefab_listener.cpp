/*
 * Spawns the theme's props and drifts them past the camera. Start and later theme changes both go
 * through OnThemeChanged, which releases the old props and starts Rebuild as a routine. Rebuild
 * loads the new props one after another into moveHandlerList. OnUpdate moves nothing until
 * isInitDone says that list is complete.
 */
#include "game/themes/theme_change_prefab_listener.hpp"

#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_random.hpp"
#include "game/themes/props_movement_handler.hpp"

void ThemeChangePrefabListener::Describe(tl::FieldSet<ThemeChangePrefabListener>& f) { DescribeMover(f); }
TL_REGISTER_COMPONENT(ThemeChangePrefabListener);

void ThemeChangePrefabListener::Start() {
  SetUpMover();
  // Set before the call below, which would otherwise return at once and leave the first props
  // unbuilt.
  setUp_ = true;
  OnThemeChanged();
}

glm::vec3 ThemeChangePrefabListener::StartPosition(glm::vec2 yRange) const {
  const float z = transform()->position().z;
  // A band of exactly (0, 0) gives the world origin, with z 0 instead of this object's depth.
  if (yRange == glm::vec2(0.f)) return {0.f, 0.f, 0.f};
  LevelRandom& random = LevelRandom::Get();
  // Integer ranges leave out their upper bound. A drawn 5 gives x in -5..4, a drawn -5 gives
  // -4..5, and 0 keeps x at 0.
  const int r = random.Range(kSpreadLow, kSpreadHigh + 1);
  int x = 0;
  if (r > 0) x = random.Range(-r, r);
  if (r < 0) x = random.Range(r + 1, -r + 1);
  return {static_cast<float>(x), random.Range(yRange.x, yRange.y), z};
}

void ThemeChangePrefabListener::OnThemeChanged() {
  // Before its set-up the listener has no camera to measure against; the set-up builds the props.
  if (!setUp_) return;
  isInitDone = false;
  ResolveTint();
  // A build still running is stopped before the list is emptied, or it could go on adding props to
  // the new list.
  if (rebuild_) StopRoutine(rebuild_);
  for (auto& prop : moveHandlerList) {
    if (prop) LevelAssets::Release(prop->gameObject());
  }
  moveHandlerList.clear();
  rebuild_ = StartRoutine(Rebuild());
}

tl::Routine ThemeChangePrefabListener::Rebuild() {
  const ThemeData* theme = CurrentTheme();
  const PrefabsDataStruct* group = nullptr;
  if (theme && themeDataType == ThemeDataType::IN_OCEAN_PROPS && !itemKey.empty()) {
    for (const PrefabsDataStruct& g : theme->propsInOceanDatas) {
      if (g.name == itemKey) {
        group = &g;
        break;
      }
    }
  }
  if (group) {
    // A copy: a theme change during the loads must not pull the list from under the loop.
    const PrefabsDataStruct props = *group;
    for (const PrefabDataVarientStruct& variant : props.propsItems) {
      for (int i = 0; i < variant.initCount; ++i) {
        // Lives in the coroutine's frame, so the callback's reference to it holds across the
        // await.
        tl::GameObject* made = nullptr;
        tl::Routine creating = LevelAssets::Instantiate(variant.propsItems, StartPosition(variant.minMaxYRange),
                                                        glm::quat(1.f, 0.f, 0.f, 0.f), transform(),
                                                        [&made](tl::GameObject* g) { made = g; });
        co_await creating;
        if (!made) continue;
        if (auto* handler = made->GetComponent<PropsMovementHandler>()) {
          handler->init(props.name, variant.minMaxYRange, variant.minMaxSpeedMultiper, DefaultColor);
          moveHandlerList.emplace_back(handler);
        } else {
          // Without a handler the prop could be neither moved nor found again for release.
          LevelAssets::Release(made);
        }
      }
    }
  }
  rebuild_ = {};
  // Also reached when no group matched: the list is then empty and the update has nothing to move.
  isInitDone = true;
}

void ThemeChangePrefabListener::OnUpdate(float playerSpeed) {
  const bool volcano = VolcanoHolds();
  if (volcano) playerSpeed *= 2.f;
  if (!isInitDone) return;
  const float s = playerSpeed * static_cast<float>(Direction());
  // With speed 4, direction -1 and a frame of 0.5 s, a bidirectional mover gets +2 and drifts
  // right; otherwise the sign is dropped and it gets -2, to the left.
  speedVal = -(tl::Time::deltaTime() * (IsBidirectionalMovement ? s : std::abs(s)));
  tl::Camera* cam = Cam();
  LevelRandom& random = LevelRandom::Get();
  for (auto& ref : moveHandlerList) {
    PropsMovementHandler* prop = ref.Get();
    if (!prop) continue;
    tl::Transform* t = prop->transform();
    SpeedRatioTemp = random.Range(prop->minMaxSpeedMultiper.x, prop->minMaxSpeedMultiper.y);
    t->Translate({speedVal * SpeedRatioTemp, 0.f, 0.f}, false);
    const glm::vec3 p = t->position();
    goInScreen = cam ? cam->WorldToScreenPoint(p) : glm::vec3(0.f);
    distX = std::abs(goInScreen.x - static_cast<float>(screenWidthInt) * 0.5f);
    // Measured from the screen's centre: at 1000 pixels wide, a prop counts as out at x -500 or
    // 1500, half a screen past the edge. Without a camera nothing wraps.
    const bool outOfView = cam && distX >= static_cast<float>(screenWidthInt) && !volcano;
    bool wrapped = false;
    if (speedVal > 0.f) {
      if (p.x > kWrapFrom && outOfView) {
        newX = static_cast<float>(random.Range(-kWrapFar, -kWrapNear + 1)) - WrapOverlap;
        wrapped = true;
      }
    } else if (p.x < kWrapFrom && outOfView) {
      // Coming back at 15 or more, plus the overlap, puts the prop beyond kWrapFrom, so with a
      // non-negative overlap it is not moved again while still out of view ahead.
      newX = WrapOverlap + static_cast<float>(random.Range(kWrapNear, kWrapFar + 1));
      wrapped = true;
    }
    if (wrapped) {
      t->SetPosition({newX, random.Range(prop->minMaxYRange.x, prop->minMaxYRange.y), transform()->position().z});
    }
  }
}
