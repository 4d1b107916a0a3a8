/*
 * Moves the parent's world z whenever the surfer's state is announced; Awake has to cache the
 * parent first, since SetParentZ does nothing without it.
 */
#include "game/player/player_state_listener.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"

TL_REGISTER_COMPONENT(PlayerStateListener);

void PlayerStateListener::Awake() { parentTrans = transform()->parent(); }

void PlayerStateListener::SetParentZ(float z) {
  if (tl::Transform* parent = parentTrans.Get()) {
    glm::vec3 p = parent->position();
    parent->SetPosition({p.x, p.y, z});
  }
}

void PlayerStateListener::OnEnable() {
  // Takes the front position at once, because the next state announcement may come much later.
  SetParentZ(kFrontZ);
  subscription_ = GameManager::OnPlayerStateEvent.Subscribe([this](PlayerState s) { OnPlayerState(s); });
}

void PlayerStateListener::OnDisable() { subscription_ = {}; }

void PlayerStateListener::OnPlayerState(PlayerState state) { SetParentZ(state == PlayerState::FALL ? 0.f : kFrontZ); }
