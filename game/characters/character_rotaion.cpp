/*
 * Turns its object by how far the held pointer has moved sideways since the previous frame.
 */
#include "game/characters/character_rotaion.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"

TL_REGISTER_COMPONENT(CharacterRotaion);

void CharacterRotaion::Describe(tl::FieldSet<CharacterRotaion>& f) { f.Field("speed", &CharacterRotaion::speed); }

void CharacterRotaion::Update() {
  const tl::Input* input = tl::Engine::Current().Service<tl::Input>();
  if (!input || !input->pointerHeld()) {
    touching = false;
    return;
  }
  const glm::vec2 position = input->pointerPosition();
  // The first frame of a press only records the position, so the distance from an earlier touch
  // turns nothing. At speed 10, 20 pixels in a 0.02 s frame give -20 * 10 * 0.02 = -4 degrees.
  if (touching && !input->pointerDown()) {
    const float moved = position.x - lastPosition.x;
    if (moved != 0.f) transform()->Rotate(glm::vec3(0.f, -moved * speed * tl::Time::deltaTime(), 0.f));
  }
  lastPosition = position;
  touching = true;
}
