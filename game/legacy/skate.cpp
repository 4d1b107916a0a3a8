/*
 * Compares an entering collider's tag with Player, tolerating null, and keeps no result.
 */
#include "game/legacy/skate.hpp"

#include "engine/physics/collider_2d.hpp"
#include "engine/prefab/component_registry.hpp"

TL_REGISTER_COMPONENT(Skate);

void Skate::OnTriggerEnter2D(tl::Collider2D* other) {
  [[maybe_unused]] const bool isPlayer = other && other->CompareTag("Player");
}
