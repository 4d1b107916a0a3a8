/*
 * Moves an obstacle's parent forward or back in depth as the surfer passes it. While enabled, the
 * component listens to the game's update event, and each update compares the direction from the
 * obstacle to the surfer with the obstacle's own left axis. Only a surfer on that side changes the
 * depth; otherwise the parent keeps the depth it last had.
 */
#include "game/player/check_direction_for_z_depth.hpp"

#include <glm/geometric.hpp>

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"

void CheckDirectionForZDepth::Describe(tl::FieldSet<CheckDirectionForZDepth>& f) {
  f.Field("obstacle", &CheckDirectionForZDepth::obstacle);
}
TL_REGISTER_COMPONENT(CheckDirectionForZDepth);

void CheckDirectionForZDepth::Awake() { parentTrans = transform()->parent(); }

void CheckDirectionForZDepth::OnEnable() {
  // An earlier pass may have left the parent at kFrontZ, so enabling starts again from depth 0.
  if (tl::Transform* parent = parentTrans.Get()) {
    glm::vec3 p = parent->position();
    parent->SetPosition({p.x, p.y, 0.f});
  }
  updateSubscription = GameManager::OnUpdateEvent.Subscribe([this](float speed) { OnUpdate(speed); });
}

void CheckDirectionForZDepth::OnDisable() { updateSubscription = {}; }

void CheckDirectionForZDepth::OnUpdate(float) {
  GameManager* hub = GameManager::instance;
  ISurfer* surfer = hub ? hub->playerStateMachine.Get() : nullptr;
  tl::Transform* holder = surfer ? surfer->CharacterBaseHolder() : nullptr;
  tl::Transform* parent = parentTrans.Get();
  if (!holder || !parent) return;
  glm::vec3 left3 = transform()->TransformDirection({-1.f, 0.f, 0.f});
  glm::vec2 itemInWorldDir(left3.x, left3.y);
  // Both ends of the test are world positions: the parts scroll, so the object's local position
  // says nothing about where it is.
  const glm::vec3 h = holder->position();
  const glm::vec3 here = transform()->position();
  const glm::vec2 toHolder = glm::vec2(h) - glm::vec2(here);
  glm::vec2 u = glm::length(toHolder) > 0.f ? glm::normalize(toHolder) : glm::vec2(0.f);
  // Between unit vectors this distance is 2·sin(θ/2): the lower bound of 0.4 drops angles under
  // about 23 degrees, and the dot product drops those from 90 up.
  playerDistance = glm::distance(u, itemInWorldDir);
  if (playerDistance > kNearMin && playerDistance < kNearMax && glm::dot(toHolder, itemInWorldDir) > 0.f) {
    glm::vec3 p = parent->position();
    parent->SetPosition({p.x, p.y, h.y > here.y ? kFrontZ : 0.f});
  }
}
