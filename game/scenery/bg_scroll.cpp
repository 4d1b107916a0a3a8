/*
 * Logs the tag and then the name of the object in a collision, leaving early when the collision
 * carries no object.
 */
#include "game/scenery/bg_scroll.hpp"

#include "engine/physics/collision_2d.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"

TL_REGISTER_COMPONENT(BGScroll);

void BGScroll::Describe(tl::FieldSet<BGScroll>& f) { f.Field("speed", &BGScroll::speed); }

void BGScroll::OnCollisionEnter2D(const tl::Collision2D& collision) {
  tl::GameObject* other = collision.gameObject;
  if (!other) return;
  tl::Log::Info(other->tag());
  tl::Log::Info(other->name());
}
