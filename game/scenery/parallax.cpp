#include "game/scenery/parallax.hpp"

#include "engine/core/clock.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/frame/game_manager.hpp"

TL_REGISTER_COMPONENT(Parallax);

void Parallax::Describe(tl::FieldSet<Parallax>& f) {
  f.Field("parallaxEf", &Parallax::parallaxEf).Field("speed", &Parallax::speed);
}

float Parallax::SpriteWidth() const {
  const tl::SpriteRenderer* sprite = GetComponent<tl::SpriteRenderer>();
  const auto bounds = sprite ? sprite->WorldBounds() : std::nullopt;
  return bounds ? bounds->max.x - bounds->min.x : 0.f;
}

void Parallax::Start() {
  const glm::vec3 p = transform()->position();
  startpos = p.x;
  upward = p.y;
  length = SpriteWidth();
  side = GameManager::instance && GameManager::instance->playerDirection < 0 ? -1.f : 1.f;
}

void Parallax::LateUpdate() {
  // Downloaded art arrives some frames after the strip starts: a strip of no width would jump back
  // every frame, so it holds still until its sprite is there to be measured.
  if (length <= 0.f && (length = SpriteWidth()) <= 0.f) return;
  distFromMiddle += side * speed * tl::Time::deltaTime() * kTravelPerSpeed;
  glm::vec3 p = transform()->position();
  const float travel = parallaxEf * distFromMiddle;
  p.x = startpos + travel;
  // A strip drifting right, on a left-hand wave, jumps back by the mirror image of the same rule.
  if (travel < startpos - length) {
    p.x = startpos - length;
    distFromMiddle = 0;
  } else if (travel > startpos + length) {
    p.x = startpos + length;
    distFromMiddle = 0;
  }
  transform()->SetPosition(p);
}
