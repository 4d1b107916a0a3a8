/*
 * Stores a prop's name, height band and speed range for the code that moves it, and gives its
 * sprites their colour and facing in init.
 */
#include "game/themes/props_movement_handler.hpp"

#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/frame/game_manager.hpp"

void PropsMovementHandler::Describe(tl::FieldSet<PropsMovementHandler>& f) {
  f.Refs("spriteRenderers", &PropsMovementHandler::spriteRenderers).Field("canFlipX", &PropsMovementHandler::canFlipX);
}
TL_REGISTER_COMPONENT(PropsMovementHandler);

void PropsMovementHandler::init(const std::string& name, glm::vec2 yRange, glm::vec2 speedRange, tl::Color color) {
  itemName = name;
  minMaxYRange = yRange;
  minMaxSpeedMultiper = speedRange;
  // With no game manager this is false, so a flippable sprite is set unflipped.
  const bool facingLeft = GameManager::instance && GameManager::instance->playerDirection < 0;
  for (auto& r : spriteRenderers) {
    if (!r) continue;
    r->color = color;
    if (canFlipX) r->flipX = facingLeft;
  }
}
