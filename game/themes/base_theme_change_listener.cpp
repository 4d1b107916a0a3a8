/*
 * Keeps a component's tint in step with the theme: Awake sets the default, and while enabled each
 * theme-change event resolves the tint again. Enabling only subscribes; it does not resolve.
 */
#include "game/themes/base_theme_change_listener.hpp"

#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"

void BaseThemeChangeListener::Awake() { DefaultColor = defaultColor; }

void BaseThemeChangeListener::OnEnable() {
  themeSub_ = GameManager::OnThemeChangeEvent.Subscribe([this] { OnThemeChanged(); });
}

void BaseThemeChangeListener::OnDisable() { themeSub_.Reset(); }

void BaseThemeChangeListener::OnThemeChanged() { ResolveTint(); }

const ThemeData* BaseThemeChangeListener::CurrentTheme() {
  return LevelDataManager::Instance ? LevelDataManager::Instance->GetCurrentThemeData() : nullptr;
}

void BaseThemeChangeListener::ResolveTint() {
  // Resetting first keeps the previous theme's colour from lingering when the new one lacks
  // `colorKey`; the first matching entry wins.
  DefaultColor = defaultColor;
  const ThemeData* theme = CurrentTheme();
  if (colorKey.empty() || !theme) return;
  for (const ColorDataStruct& entry : theme->colorDatas) {
    if (entry.name == colorKey) {
      DefaultColor = entry.tintColor;
      return;
    }
  }
}
