/*
 * Adds a spline shape to the plain colour listener: the base call resolves the tint and colours
 * the sprite, then the shape gets the same DefaultColor.
 */
#include "game/themes/sprite_controller_color_listener.hpp"

#include "engine/render/sprite_renderer.hpp"
#include "game/player/spline_shape_controller.hpp"

void SpriteControllerColorListener::Describe(tl::FieldSet<SpriteControllerColorListener>& f) {
  DescribeListener(f);
  // The member belongs to the base class, so the type is spelled out to let its pointer convert.
  f.Ref<tl::SpriteRenderer>("currentRenderer", &SpriteControllerColorListener::currentRenderer)
      .Ref("cShapeRenderer", &SpriteControllerColorListener::cShapeRenderer);
}
TL_REGISTER_COMPONENT(SpriteControllerColorListener);

void SpriteControllerColorListener::Awake() {
  ThemeChangeColorListener::Awake();
  if (!cShapeRenderer) cShapeRenderer = GetComponent<SplineShapeController>();
}

void SpriteControllerColorListener::OnThemeChanged() {
  ThemeChangeColorListener::OnThemeChanged();
  if (SplineShapeController* shape = cShapeRenderer.Get()) shape->color = DefaultColor;
}
