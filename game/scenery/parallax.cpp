#include "game/scenery/parallax.hpp"

#include "engine/core/clock.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"

TL_REGISTER_COMPONENT(Parallax);

void Parallax::Describe(tl::FieldSet<Parallax>& f) {
  f.Field("parallaxEf", &Parallax::parallaxEf).Field("speed", &Parallax::speed);
}

void Parallax::Start() {
  const glm::vec3 p = transform()->position();
  startpos = p.x;
  upward = p.y;
  const tl::SpriteRenderer* sprite = GetComponent<tl::SpriteRenderer>();
  const auto bounds = sprite ? sprite->WorldBounds() : std::nullopt;
  length = bounds ? bounds->max.x - bounds->min.x : 0.f;
}

void Parallax::LateUpdate() {
  distFromMiddle += speed * tl::Time::deltaTime() * kTravelPerSpeed;
  glm::vec3 p = transform()->position();
  p.x = startpos + parallaxEf * distFromMiddle;
  if (parallaxEf * distFromMiddle < startpos - length) {
    p.x = startpos - length;
    distFromMiddle = 0;
  }
  transform()->SetPosition(p);
}
