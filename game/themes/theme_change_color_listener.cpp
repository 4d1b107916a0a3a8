/*
 * Copies the resolved theme tint to one sprite, looked up on the same object in Awake when no
 * reference was set.
 */
#include "game/themes/theme_change_color_listener.hpp"

#include "engine/render/sprite_renderer.hpp"

void ThemeChangeColorListener::Describe(tl::FieldSet<ThemeChangeColorListener>& f) {
  DescribeListener(f);
  f.Ref("currentRenderer", &ThemeChangeColorListener::currentRenderer);
}
TL_REGISTER_COMPONENT(ThemeChangeColorListener);

void ThemeChangeColorListener::Awake() {
  BaseThemeChangeListener::Awake();
  if (!currentRenderer) currentRenderer = GetComponent<tl::SpriteRenderer>();
}

void ThemeChangeColorListener::OnThemeChanged() {
  // Has to precede the read of DefaultColor below.
  ResolveTint();
  if (tl::SpriteRenderer* r = currentRenderer.Get()) r->color = DefaultColor;
}
