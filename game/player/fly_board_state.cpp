/*
 * Holds the surfer in the air while the hub's hasFlyBoard flag is set. EnterState turns the water
 * and land colliders into triggers and ExitState turns them back; in between, FixedUpdateState
 * steers by world height and touch, while UpdateState polls the flag. When the flag drops,
 * hitSurface() decides between running and surfing.
 */
#include "game/player/fly_board_state.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/run_state.hpp"
#include "game/player/smooth_damp.hpp"
#include "game/player/surf_state.hpp"

namespace {
constexpr float kGroundColliderY = -5.f;  // where the sea floor sits outside the fly board

void SetTriggers(PlayerStateMachine& ctx, bool trigger) {
  if (tl::Collider2D* water = ctx.waterCol.Get()) water->SetIsTrigger(trigger);
  if (tl::BoxCollider2D* land = ctx.landCol.Get()) land->SetIsTrigger(trigger);
}
}  // namespace

void FlyBoardState::EnterState() {
  GameManager::OnPlayerStateEvent.Raise(PlayerState::FLYBOARD);
  _ctx.PlayerAnim().SetBool("FlyBoard", true);
  RunHooks::Particles().FlyBoard(true, true);
  const float d = GameManager::instance ? static_cast<float>(GameManager::instance->playerDirection) : 1.f;
  // Direction 1 tilts by −7.5 degrees and −1 by 7.5.
  if (tl::Transform* holder = _ctx.CharacterBaseHolder()) holder->SetEulerAngles({0.f, 0.f, d * kTilt});
  PlayerStateMachine::Show(_ctx.flyBoardBounds, true);
  PlayerStateMachine::Show(_ctx.surfTrailsParticle, false);
  if (tl::Collider2D* water = _ctx.waterCol.Get()) water->gameObject()->SetActive(false);
  SetTriggers(_ctx, true);
}

void FlyBoardState::ResponseState(Response response) {
  const bool held = response == Response::Tap;
  _ctx.PlayerAnim().SetBool("FlyBoard", held);
  RunHooks::Particles().FlyBoard(true, held);
}

void FlyBoardState::UpdateState(Response) { CheckSwitchStates(); }

bool FlyBoardState::CheckSwitchStates() {
  // Without a hub the state ends at its first check too.
  if (GameManager::instance && GameManager::instance->hasFlyBoard) return false;
  if (_ctx.hitSurface() == Surface::Land) {
    SwitchState(_factory.Run());
  } else {
    SwitchState(_factory.Surf());
  }
  return true;
}

void FlyBoardState::Damp() {
  SurferPhysics& rb = _ctx.playerRB();
  rb.SetVelocity(SmoothDamp::Vector(rb.velocity(), glm::vec2(0.f), refVelocity, _ctx.ResponseTime(), tl::Time::deltaTime()));
}

void FlyBoardState::FixedUpdateState(Response response) {
  SurferPhysics& rb = _ctx.playerRB();
  const float y = _ctx.transform()->position().y;
  // Below 3.5 touch is ignored and nothing is damped, so the small lifts add up until the surfer
  // climbs out.
  if (y < kClimbBelow) {
    rb.AddImpulse({0.f, kClimbImpulse});
    return;
  }
  Damp();
  // From 3.5 up to 4.5 the push is upward and above 10 it is downward, whatever the touch: at y 4
  // it is 1.2 × the impulse value, at y 11 it is −1.2 ×.
  if (y > kBandHigh || y < kBandLow) {
    rb.AddImpulse({0.f, _ctx.ImpulseValue() * (y > kBandHigh ? -kBandPush : kBandPush)});
    if (rb.velocity().y > 0.f) Damp();
    return;
  }
  if (response == Response::Tap) {
    // Damping a sinking surfer once more before the lift makes the turn upward quicker; the other
    // branch does the same for a rising one.
    if (rb.velocity().y < 0.f) Damp();
    rb.AddImpulse({0.f, kControlImpulse});
  } else {
    if (rb.velocity().y > 0.f) Damp();
    rb.AddImpulse({0.f, -kControlImpulse});
  }
}

void FlyBoardState::ExitState() {
  SetTriggers(_ctx, false);
  _ctx.PlayerAnim().SetBool("FlyBoard", false);
  _ctx.PlayerAnim().SetTrigger("FlyBoardEnd");
  RunHooks::Particles().FlyBoard(false, false);
  if (tl::Collider2D* ground = _ctx.groundCol.Get()) {
    glm::vec3 p = ground->transform()->position();
    ground->transform()->SetPosition({p.x, kGroundColliderY, p.z});
  }
}
