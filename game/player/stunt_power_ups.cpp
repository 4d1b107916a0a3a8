/*
 * Lets a collider tagged Player take a pooled pick-up once and arms it again on a pool reset.
 */
#include "game/player/stunt_power_ups.hpp"

#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/transform_tweens.hpp"

void StuntPowerUps::Describe(tl::FieldSet<StuntPowerUps>& f) {
  f.Field("powerup", &StuntPowerUps::powerup).Field("stuntUpType", &StuntPowerUps::stuntUpType);
}
TL_REGISTER_COMPONENT(StuntPowerUps);

void StuntPowerUps::OnTriggerEnter2D(tl::Collider2D* other) {
  if (!canPickUp || !other || !other->CompareTag("Player")) return;
  // Cleared before the shrink starts, because another trigger entry can arrive during its 0.2 s.
  canPickUp = false;
  tl::DOScale(transform(), 0.f, kShrinkSeconds).SetLink(LifeToken());
}

void StuntPowerUps::ResetOnPool() {
  BasePoolable::ResetOnPool();
  canPickUp = true;
}
