#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "game/themes/base_theme_move_listener.hpp"

class PropsMovementHandler;

/// Fills the ocean with the theme's props of the group `itemKey`: each drifts at its own speed and is
/// put back ahead at a random place once it is a screen width out of view. A theme change replaces
/// them all.
class ThemeChangePrefabListener : public BaseThemeMoveListener {
 public:
  static constexpr int kSpreadLow = -15, kSpreadHigh = 49;  // world units of the first spread
  static constexpr int kWrapNear = 15, kWrapFar = 49;       // world units ahead a prop comes back
  static constexpr float kWrapFrom = 10.f;                  // world x a prop must pass to come back

  glm::vec3 goInScreen{0.f};
  float distX = 0.f;
  std::vector<tl::Ref<PropsMovementHandler>> moveHandlerList;

  static void Describe(tl::FieldSet<ThemeChangePrefabListener>& f);
  void Start() override;
  void OnThemeChanged() override;
  void OnUpdate(float playerSpeed) override;

  /// Where a prop starts: x in −r..r−1 for a drawn r (r + 1..−r when r is negative), y in its band.
  glm::vec3 StartPosition(glm::vec2 yRange) const;

 private:
  tl::Routine Rebuild();
  tl::RoutineHandle rebuild_;
  bool setUp_ = false;
};
