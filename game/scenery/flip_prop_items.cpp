/*
 * Reads the player direction once, in Start, so a later change of direction doesn't turn the prop.
 */
#include "game/scenery/flip_prop_items.hpp"

#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/frame/game_manager.hpp"

TL_REGISTER_COMPONENT(FlipPropItems);

void FlipPropItems::Describe(tl::FieldSet<FlipPropItems>& f) {
  f.Ref("spriteRenderers", &FlipPropItems::spriteRenderers).Field("canFlipX", &FlipPropItems::canFlipX);
}

void FlipPropItems::Start() {
  if (!canFlipX) return;
  if (!GameManager::instance) {
    tl::Log::Warn("FlipPropItems on \"", name(), "\": GameManager.instance is not set; the prop keeps its side");
    return;
  }
  if (GameManager::instance->playerDirection < 0) {
    // The flag is set but not cleared here, so a sprite already mirrored in the scene stays
    // mirrored in either direction.
    if (tl::SpriteRenderer* sprite = spriteRenderers.Get()) sprite->flipX = true;
  }
}
