#pragma once
#include <string>

#include "engine/core/color.hpp"
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/prefab/component_registry.hpp"

class LevelDataManager;
class ThemeData;

/// A scene object that re-skins itself from the current theme: on every theme change (while enabled)
/// it resolves its tint, the theme's colour named `colorKey` (the default colour without one).
class BaseThemeChangeListener : public tl::Component {
 public:
  std::string colorKey;
  tl::Color defaultColor = tl::Color::White();
  tl::Color DefaultColor = tl::Color::White();  ///< the tint in force

  template <class T>
  static void DescribeListener(tl::FieldSet<T>& f) {
    f.template Field<std::string>("colorKey", &BaseThemeChangeListener::colorKey)
        .template Field<tl::Color>("defaultColor", &BaseThemeChangeListener::defaultColor);
  }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  virtual void OnThemeChanged();

 protected:
  /// The level data's current theme, or null.
  static const ThemeData* CurrentTheme();
  void ResolveTint();

 private:
  tl::Subscription themeSub_;
};
