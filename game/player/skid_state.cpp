/*
 * Handles the surfer sliding on a skate surface, with a strong downward pull and a tap to jump.
 * Each update looks at the water and the ground below to choose between surfing, running and
 * staying here. Tagged triggers mark the end of the slide: some only change the effects and the
 * pose, while the ramp's end switches to surfing at once.
 */
#include "game/player/skid_state.hpp"

#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/run_state.hpp"
#include "game/player/surf_state.hpp"

void SkidState::EnterState() {
  RunHooks::Missions().CheckAndTrack_Common_MissionData(MissionsType::Land, 2, SubMissionType::None, 0);
  _ctx.PlaySound(SoundType::LandSkateSlide);
  hasExitSkate = false;
  GameManager::OnPlayerStateEvent.Raise(PlayerState::SKID);
  _ctx.PlayerAnim().SetBool("Skid", true);
  _ctx.PlayerAnim().SetBool("Run", false);
  RunHooks::Particles().SkateSpark(true);
  _ctx.SetBoardPos(_ctx.SkatePos());
  PlayerStateMachine::Show(_ctx.bounds, false);
}

void SkidState::ResponseState(Response response) {
  // A tap in the air is ignored, so a jump can't be repeated before the skate surface is
  // underneath again.
  if (response != Response::Tap || _ctx.hitSurface() != Surface::Skate) return;
  _ctx.PlayerAnim().SetTrigger("Jump");
  _ctx.SetBoardPos(_ctx.LandPos());
  hasSetRotation = false;
  _ctx.playerRB().AddImpulse({0.f, _ctx.JumpThrust()});
  _ctx.SetBoardPos(_ctx.LandPos());
}

void SkidState::UpdateState(Response) { CheckSwitchStates(); }

// Water comes before the ground checks. With neither water nor land the state stays, even in
// mid-air, and returns false.
bool SkidState::CheckSwitchStates() {
  if (_ctx.InWater()) {
    SwitchState(_factory.Surf());
    return true;
  }
  const Surface ground = _ctx.hitSurface();
  if (ground == Surface::Land) {
    _ctx.PlayerAnim().SetBool("Run", true);
    SwitchState(_factory.Run());
    return true;
  }
  // Back on the skate surface, the slide pose and board position are set again, undoing what a
  // jump or a stunt trigger changed. A pending Transition is cleared so that it can't fire late.
  if (ground == Surface::Skate) {
    _ctx.PlayerAnim().ResetTrigger("Transition");
    _ctx.PlayerAnim().SetBool("Skid", true);
    _ctx.SetBoardPos(_ctx.SkatePos());
  } else {
    _ctx.PlayerAnim().SetBool("Run", false);
    _ctx.PlayerAnim().SetBool("Skate", false);
  }
  return false;
}

void SkidState::FixedUpdateState(Response) {
  SurferPhysics& rb = _ctx.playerRB();
  // Added to the body's own gravity, this makes 1 + 1.5 = 2.5 times gravity for a body of mass 1
  // and gravity scale 1.
  rb.AddForce({0.f, rb.gravity().y * kPullShare});
}

void SkidState::TriggerEnterState(tl::Collider2D* other) {
  if (!other) return;
  if (other->CompareTag("SkateStunt")) {
    RunHooks::Particles().SkateSpark(false);
    _ctx.SetBoardPos(_ctx.LandPos());
    hasExitSkate = true;
    _ctx.PlayerAnim().SetTrigger("Transition");
    _ctx.PlayerAnim().SetBool("Skid", false);
    rbVelocity = _ctx.playerRB().velocity().y;
  } else if (other->CompareTag("LandEnd")) {
    // The sparks stop here but the state remains; CheckSwitchStates picks the next one from the
    // water or ground.
    RunHooks::Particles().SkateSpark(false);
    PlayerStateMachine::Show(_ctx.bounds, true);
  } else if (other->CompareTag("RampEnd")) {
    SwitchState(_factory.Surf());
    RunHooks::Particles().SkateSpark(false);
    PlayerStateMachine::Show(_ctx.bounds, true);
  }
}

void SkidState::ExitState() { _ctx.PlayerAnim().SetBool("Skid", false); }
