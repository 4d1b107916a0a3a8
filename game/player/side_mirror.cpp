/*
 * Mirrors an object's local x, and optionally its x scale, when it awakes.
 */
#include "game/player/side_mirror.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"

void SideMirror::Describe(tl::FieldSet<SideMirror>& f) { f.Field("flip", &SideMirror::flip); }
TL_REGISTER_COMPONENT(SideMirror);

void SideMirror::Awake() {
  // Only the sign of the direction counts: −3 gives −1, while zero or a missing GameManager leaves
  // the layout as drawn.
  const float d = GameManager::instance && GameManager::instance->playerDirection < 0 ? -1.f : 1.f;
  tl::Transform* t = transform();
  glm::vec3 p = t->localPosition();
  t->SetLocalPosition({p.x * d, p.y, p.z});
  if (flip) {
    glm::vec3 s = t->localScale();
    t->SetLocalScale({s.x * d, s.y, s.z});
  }
}
