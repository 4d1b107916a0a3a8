/*
 * Handles the surfer while on land: a tap jumps, a landing restarts the run, and water or a skate
 * surface hands over to another state. Jumps start from ResponseState or from a bouncy collision,
 * and both go through Jump. The flags isRunning and isJumping track whether the feet are down,
 * while exitedLand blocks taps once the end of the land is passed.
 */
#include "game/player/run_state.hpp"

#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/collision_2d.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/skid_state.hpp"
#include "game/player/surf_state.hpp"

void RunState::EnterState() {
  playSound = _ctx.PlaySound(SoundType::LandRunning, true);
  exitedLand = false;
  GameManager::OnPlayerStateEvent.Raise(PlayerState::RUN);
  PlayerStateMachine::Show(_ctx.surfTrails, false);
  PlayerStateMachine::Show(_ctx.surfTrailsParticle, false);
  _ctx.SetBoardPos(_ctx.LandPos());
  _ctx.PlayerAnim().SetBool("SurfMove", false);
  _ctx.PlayerAnim().SetBool("Run", true);
  RunHooks::Particles().RunDust(true);
  // The identity rotation clears any tilt the holder still has.
  if (tl::Transform* holder = _ctx.CharacterBaseHolder()) holder->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
  PlayerStateMachine::Show(_ctx.bounds, false);
  isRunning = true;
  isJumping = false;
  PlayerStateMachine::Show(_ctx.scoreVfx, false);
}

void RunState::ResponseState(Response response) {
  if (response == Response::Tap && !exitedLand && !isJumping) Jump(_ctx.JumpThrust(), false);
}

// A tap needs land underfoot, but a bounce skips that check and launches from whatever was hit.
void RunState::Jump(float thrust, bool bounce) {
  if (!bounce && _ctx.hitSurface() != Surface::Land) return;
  isRunning = false;
  _ctx.PlaySound(SoundType::LandJumping);
  RunHooks::Particles().RunDust(false);
  isJumping = true;
  _ctx.PlayerAnim().SetBool("Run", false);
  _ctx.PlayerAnim().SetTrigger("Jump");
  _ctx.playerRB().AddImpulse({0.f, thrust});
  RunHooks::Missions().CheckAndTrack_Common_MissionData(MissionsType::Land, 1, SubMissionType::None, 0);
}

void RunState::UpdateState(Response) { CheckSwitchStates(); }

// Water is tested first, so it wins over a skate surface. True means the state was switched.
bool RunState::CheckSwitchStates() {
  if (_ctx.InWater()) {
    SwitchState(_factory.Surf());
    return true;
  }
  if (_ctx.hitSurface() == Surface::Skate) {
    SwitchState(_factory.Skid());
    return true;
  }
  return false;
}

// Extra downward pull that grows with speed. At speed 10 it adds 0.35 × 5 = 1.75 times gravity;
// without a GameManager it adds nothing.
void RunState::FixedUpdateState(Response) {
  const float speed = GameManager::instance ? GameManager::instance->playerSpeed : 0.f;
  SurferPhysics& rb = _ctx.playerRB();
  rb.AddForce({0.f, rb.gravity().y * kPullShare * (speed * 0.5f)});
}

void RunState::CollisionEnterState(const tl::Collision2D& collision) {
  // Only the first land contact after a jump restarts the run, so further contacts don't retrigger
  // the dust.
  if (_ctx.hitSurface() == Surface::Land && !isRunning) {
    RunHooks::Particles().RunDust(true);
    _ctx.PlayerAnim().SetBool("Run", true);
    isRunning = true;
    isJumping = false;
  }
  _ctx.HandleObstacleContact(collision, PlayerStateMachine::ContactForm::Run);
  // The obstacle contact may have changed the state, and a state that is no longer current must
  // not jump.
  if (_ctx.CurrentState() != this) return;
  if (collision.gameObject && collision.gameObject->CompareTag("Bounce")) Jump(_ctx.JumpThrustWithBounce(), true);
}

void RunState::TriggerEnterState(tl::Collider2D* other) {
  if (!other || !other->CompareTag("LandEnd")) return;
  exitedLand = true;
  RunHooks::Particles().RunDust(false);
  // Running off the edge plays the jump pose without an impulse; a surfer already in the air keeps
  // the pose it has.
  if (!isJumping) {
    _ctx.PlayerAnim().SetTrigger("Jump");
    _ctx.SetBoardPos(_ctx.LandPos());
  }
  PlayerStateMachine::Show(_ctx.bounds, true);
}

void RunState::ExitState() {
  // The running sound was started as the state was entered and is held by this handle, so it is
  // stopped here.
  playSound.StopSource();
  playSound = {};
  RunHooks::Particles().RunDust(false);
}
