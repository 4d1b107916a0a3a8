#pragma once
#include "engine/core/ref.hpp"
#include "game/themes/base_theme_change_listener.hpp"

namespace tl {
class SpriteRenderer;
}

/// Tints one sprite with the theme's colour (the one on its own object unless another is set).
class ThemeChangeColorListener : public BaseThemeChangeListener {
 public:
  tl::Ref<tl::SpriteRenderer> currentRenderer;

  void Awake() override;
  static void Describe(tl::FieldSet<ThemeChangeColorListener>& f);
  void OnThemeChanged() override;
};
