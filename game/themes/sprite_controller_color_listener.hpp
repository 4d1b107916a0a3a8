#pragma once
#include "engine/core/ref.hpp"
#include "game/themes/theme_change_color_listener.hpp"

class SplineShapeController;

/// Tints a shape drawn along a spline with the theme's colour, beside the sprite a plain colour
/// listener tints (the shape on its own object unless another is set).
class SpriteControllerColorListener : public ThemeChangeColorListener {
 public:
  tl::Ref<SplineShapeController> cShapeRenderer;

  void Awake() override;
  static void Describe(tl::FieldSet<SpriteControllerColorListener>& f);
  void OnThemeChanged() override;
};
