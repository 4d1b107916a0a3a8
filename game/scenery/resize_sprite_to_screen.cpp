/*
 * Fits the sprite once, in Start, so a later change of the camera's aspect isn't followed.
 */
#include "game/scenery/resize_sprite_to_screen.hpp"

#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"

TL_REGISTER_COMPONENT(ResizeSpriteToScreen);

void ResizeSpriteToScreen::Start() {
  const tl::Camera* camera = tl::Camera::main();
  const tl::SpriteRenderer* renderer = GetComponent<tl::SpriteRenderer>();
  if (!camera || !renderer || !renderer->sprite) {
    tl::Log::Warn("ResizeSpriteToScreen on \"", name(), "\": no main camera or no sprite to fit; left as it is");
    return;
  }
  const float height = 2.f * camera->orthographicSize;
  const float width = height * camera->aspect();
  const glm::vec2 size = renderer->sprite.size();
  // One factor for both axes keeps the proportions, so the other axis may overrun: a 20 × 10 view
  // and a 4 × 3 sprite give 5, hence 20 × 15.
  const float factor = width >= height ? width / size.x : height / size.y;
  transform()->SetPosition({0.f, 0.f, 0.f});
  const glm::vec3 s = transform()->localScale();
  transform()->SetLocalScale({s.x * factor, s.y * factor, 0.f});
}
