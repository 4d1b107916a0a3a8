#pragma once
#include <string>

#include "engine/core/ref.hpp"
#include "game/level/theme_data.hpp"
#include "game/themes/base_theme_change_listener.hpp"

namespace tl {
class Camera;
}

/// A theme listener that also scrolls with the world: every frame its children move along their own
/// x axis by the player's speed × `SpeedRatio` (the theme may set its own ratio). Its set-up reads
/// the main camera and the screen before its first frame; without a screen (headless) it measures a
/// virtual screen of the default size.
class BaseThemeMoveListener : public BaseThemeChangeListener {
 public:
  float SpeedRatio = 1.f;
  bool IsBidirectionalMovement = true;
  float WrapOverlap = 0.f;  // world units
  ThemeDataType themeDataType = ThemeDataType::BACKGROUND;
  std::string itemKey;
  bool stopForBossMove = false;  ///< runs out of view at double speed while the volcano is up

  int screenWidthInt = 0, screeHeightInt = 0;  // px
  float minEdge = 0.f, maxEdge = 1.f;          // the camera's viewport x and width
  float speedVal = 0.f, xOffset = 0.f, yOffset = 0.f, newX = 0.f;
  float horzExtent = 0.f;  ///< half the screen width, world units
  float SpeedRatioTemp = 1.f;
  bool isInitDone = false;

  template <class T>
  static void DescribeMover(tl::FieldSet<T>& f) {
    DescribeListener(f);
    f.template Field<float>("SpeedRatio", &BaseThemeMoveListener::SpeedRatio)
        .template Field<bool>("IsBidirectionalMovement", &BaseThemeMoveListener::IsBidirectionalMovement)
        .template Field<float>("WrapOverlap", &BaseThemeMoveListener::WrapOverlap)
        .template Field<ThemeDataType>("themeDataType", &BaseThemeMoveListener::themeDataType)
        .template Field<std::string>("itemKey", &BaseThemeMoveListener::itemKey)
        .template Field<bool>("stopForBossMove", &BaseThemeMoveListener::stopForBossMove);
  }

  void OnEnable() override;
  void OnDisable() override;
  /// One frame's scroll by the player's speed (signed: the surf side is already applied).
  virtual void OnUpdate(float playerSpeed);

 protected:
  /// Camera and screen measures; then the listener's own theme change, once.
  void SetUpMover();
  /// Moves every direct child by this frame's step.
  void ScrollChildren(float signedSpeed);
  /// True while the volcano is up and this listener gives way to it.
  bool VolcanoHolds() const;
  static int Direction();
  tl::Camera* Cam() const { return cam_.Get(); }

 private:
  tl::Ref<tl::Camera> cam_;
  tl::Subscription updateSub_;
};
