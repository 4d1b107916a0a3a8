/*
 * Two triggers keep the flags on the surfer's state machine that say whether it is in the water or
 * in the fly-board area. Each callback finds the machine through the hub and does nothing without
 * it, and contacts count only for colliders tagged Player. Several colliders may touch the water
 * at once, so entry is taken on the first and exit on the last.
 */
#include "game/player/bounds_check.hpp"

#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"
#include "game/player/player_state_machine.hpp"

TL_REGISTER_COMPONENT(BoundsCheck);
TL_REGISTER_COMPONENT(FlyBoardBoundsCheck);

namespace {
// Null when there is no hub, or when its surfer is unset or of another class, so callers test the
// result each time.
PlayerStateMachine* Machine() {
  GameManager* hub = GameManager::instance;
  return hub ? dynamic_cast<PlayerStateMachine*>(hub->playerStateMachine.Get()) : nullptr;
}
}  // namespace

void BoundsCheck::OnTriggerEnter2D(tl::Collider2D* other) {
  PlayerStateMachine* machine = Machine();
  if (!machine || !other || !other->CompareTag("Player")) return;
  if (machine->InWater()) return;  // a second surfer collider entering the same water
  machine->SetInWater(true);
  SurferAnimator& splash = machine->Anim(SurferAnim::Splash);
  if (tl::Animator* a = machine->splashAnim.Get()) {
    glm::vec3 p = a->transform()->position();
    a->transform()->SetPosition({p.x, p.y, 0.f});
  }
  // The sign is dropped and the limits are exclusive: a speed of 10 gives the medium splash, and 7
  // gives neither sound nor trigger, though the surfer already counts as in the water.
  const float s = std::abs(machine->playerRB().velocity().y);
  if (s > kHighSplash) {
    machine->PlaySound(SoundType::WaterSplash);
    splash.SetTrigger("EnterSplashHigh");
  } else if (s > kMediumSplash) {
    machine->PlaySound(SoundType::WaterSplashSmall);
    splash.SetTrigger("EnterSplashMedium");
  }
}

void BoundsCheck::OnTriggerExit2D(tl::Collider2D* other) {
  PlayerStateMachine* machine = Machine();
  if (!machine || !other || !other->CompareTag("Player")) return;
  // The surfer has left only when none of its colliders still touches the water.
  for (tl::Collider2D* mine : gameObject()->GetComponents<tl::Collider2D>()) {
    for (tl::Collider2D* theirs : machine->gameObject()->GetComponentsInChildren<tl::Collider2D>()) {
      // The collider being reported is skipped, since it is the one leaving. Any other enabled one
      // still in contact ends the call with the water flag unchanged.
      if (theirs != other && theirs->CompareTag("Player") && theirs->isActiveAndEnabled() && mine->IsTouching(theirs)) return;
    }
  }
  machine->SetInWater(false);
  if (std::abs(machine->playerRB().velocity().y) > kExitSplash) machine->Anim(SurferAnim::Splash).SetTrigger("ExitSplash");
}

void BoundsCheck::OnDisable() {
  // A switched-off object gets no more contact callbacks, so its exit is taken here.
  if (PlayerStateMachine* machine = Machine()) machine->SetInWater(false);
}

void FlyBoardBoundsCheck::OnDisable() {
  if (PlayerStateMachine* machine = Machine()) machine->inFlyBoard = false;
}

void FlyBoardBoundsCheck::OnTriggerEnter2D(tl::Collider2D* other) {
  if (PlayerStateMachine* machine = Machine(); machine && other && other->CompareTag("Player")) machine->inFlyBoard = true;
}

void FlyBoardBoundsCheck::OnTriggerExit2D(tl::Collider2D* other) {
  if (PlayerStateMachine* machine = Machine(); machine && other && other->CompareTag("Player")) machine->inFlyBoard = false;
}
