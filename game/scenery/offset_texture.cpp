/*
 * Derives the offset from total elapsed time instead of adding up frame steps, so it gathers no
 * rounding drift. At 3 s and speed 0.5 it is 1.5, which the quad renderer wraps to 0.5 when
 * drawing.
 */
#include "game/scenery/offset_texture.hpp"

#include "engine/core/clock.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/scenery/texture_quad_renderer.hpp"

TL_REGISTER_COMPONENT(OffsetTexture);

void OffsetTexture::Describe(tl::FieldSet<OffsetTexture>& f) {
  f.Field("scrollSpeed", &OffsetTexture::scrollSpeed).Ref("rend", &OffsetTexture::rend);
}

void OffsetTexture::Start() {
  if (!rend) rend = GetComponent<TextureQuadRenderer>();
  if (!rend) tl::Log::Warn("OffsetTexture on \"", name(), "\" has no TextureQuadRenderer to scroll");
}

void OffsetTexture::Update() {
  if (TextureQuadRenderer* r = rend.Get()) r->material().mainTextureOffset = {tl::Time::time() * scrollSpeed, 0.f};
}
