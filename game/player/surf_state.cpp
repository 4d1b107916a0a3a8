/*
 * Drives the surfer along the wave. Changes of the control arrive in `ResponseState`, which sets
 * animation and turn clocks; `UpdateState` then tilts the character, and `FixedUpdateState` damps
 * the velocity and pushes up or down. Leaving the water switches to the stunt state, and touching
 * ground is checked before that. Entry and exit are a pair: trail sound, particles and water
 * object turned on by one are turned off by the other.
 */
#include "game/player/surf_state.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "game/frame/game_manager.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/run_state.hpp"
#include "game/player/skid_state.hpp"
#include "game/player/smooth_damp.hpp"
#include "game/player/stunt_state.hpp"

namespace {
constexpr float kSplashFrontZ = -5.f;

void SetOnBoarding(OnBoardStatus status) {
  if (GameManager::instance && GameManager::instance->isOnBoarding) GameManager::instance->onBoardingStatus = status;
}
}  // namespace

void SurfState::InitializeState() {
  const bool right = !GameManager::instance || GameManager::instance->playerDirection > 0;
  // The z angles mirror each other: 347 is the same lean as −13. `SurferAttitude` damps them as
  // angles, so passing through 0 takes the short way round.
  attitude.topTilt = right ? glm::vec3(23, 0, 13) : glm::vec3(23, 0, 347);
  attitude.topMove = right ? glm::vec3(345, 358, 10) : glm::vec3(11, 0, -12);
  attitude.bottomTilt = glm::vec3(310, 0, 0);
  attitude.bottomMove = right ? glm::vec3(349, 0, 348) : glm::vec3(345, 358, 10);
}

void SurfState::EnterState() {
  // The trail keeps playing through in-wave tricks, so a loop already running is not doubled.
  if (!playSound) playSound = _ctx.PlaySound(SoundType::SurfWaveTrail, true);
  GameManager::OnPlayerStateEvent.Raise(PlayerState::SURF);
  // Zeroed clocks make the first response after entry begin with its tilt stage, not its move
  // stage.
  attitude.turnTimeTop = attitude.turnTimeBottom = 0.f;
  if (tl::Transform* holder = _ctx.CharacterBaseHolder()) goingDownAngle = holder->eulerAngles();
  Damp(kEntryDampSeconds);
  SurferAnimator& anim = _ctx.PlayerAnim();
  anim.ResetTrigger("Grab");
  anim.SetTrigger("LandedInWater");
  anim.SetBool("SurfMove", true);
  _ctx.SetBoardPos(_ctx.SurfPos());
  if (tl::Transform* board = _ctx.BoardPos()) {
    // A stunt may have left the board turned or lifted, so it is put back flat at its parent's
    // origin.
    board->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    board->SetLocalPosition(glm::vec3(0.f));
  }
  PlayerStateMachine::Show(_ctx.surfTrails, true);
  PlayerStateMachine::Show(_ctx.surfTrailsParticle, true);
  if (tl::Collider2D* water = _ctx.waterCol.Get()) water->gameObject()->SetActive(true);
}

void SurfState::ResponseState(Response response) {
  SurferAnimator& anim = _ctx.PlayerAnim();
  tl::Transform* holder = _ctx.CharacterBaseHolder();
  if (response == Response::Tap) {
    initialDownVelocity = glm::length(_ctx.playerRB().velocity());
    if (holder) goingDownAngle = holder->eulerAngles();
    // Clearing the opposite trigger keeps one that was not yet consumed from playing after this
    // one, as on a quick tap and release.
    anim.ResetTrigger("SurfDown");
    anim.SetTrigger("SurfUp");
    // A tap advances the top clock, so it is the bottom clock that is cleared here, ready for the
    // next release; the release branch does the reverse.
    attitude.turnTimeBottom = 0.f;
    _ctx.Anim(SurferAnim::SideWave).SetBool("Play", true);
    SetOnBoarding(OnBoardStatus::Tap);
  } else if (response == Response::Release) {
    initialUpVelocity = _ctx.playerRB().velocity().y;
    if (holder) goingUpAngle = holder->eulerAngles();
    anim.ResetTrigger("SurfUp");
    anim.SetTrigger("SurfDown");
    attitude.turnTimeTop = 0.f;
    _ctx.Anim(SurferAnim::SideWave).SetBool("Play", false);
    SetOnBoarding(OnBoardStatus::Release);
  }
}

void SurfState::UpdateState(Response response) {
  if (CheckSwitchStates()) return;
  const glm::vec3 angles = attitude.Step(response, _ctx.TiltDuration(), tl::Time::deltaTime());
  if (tl::Transform* holder = _ctx.CharacterBaseHolder()) holder->SetEulerAngles(angles);
  _ctx.FollowTrails();
}

bool SurfState::CheckSwitchStates() {
  // Ground goes first: a surfer who is both on ground and out of the water must not start a stunt.
  if (SwitchOnGround()) return true;
  if (!_ctx.InWater()) {
    SwitchState(_factory.Stunt());
    if (tl::Animator* splash = _ctx.splashAnim.Get()) {
      glm::vec3 p = splash->transform()->position();
      splash->transform()->SetPosition({p.x, p.y, kSplashFrontZ});
    }
    return true;
  }
  return false;
}

// Damps the whole velocity toward zero, horizontal part included. `refVelocity` is shared by all
// callers, so smoothing carries on from one call to the next.
void SurfState::Damp(float smoothTime) {
  SurferPhysics& rb = _ctx.playerRB();
  rb.SetVelocity(SmoothDamp::Vector(rb.velocity(), glm::vec2(0.f), refVelocity, smoothTime, tl::Time::deltaTime()));
}

void SurfState::FixedUpdateState(Response response) {
  SurferPhysics& rb = _ctx.playerRB();
  const float vy = rb.velocity().y;
  // At −9 the fall is only braked and no impulse is added, so a release cannot speed it up
  // further.
  if (vy < kFastFall) {
    Damp(_ctx.ResponseTime());
    return;
  }
  const float stick = _ctx.JoystickVertical();
  float force = 0.f;
  if (response == Response::Tap) {
    // Motion against the wanted direction is braked before the impulse, which makes the turn
    // quicker than the push alone would.
    if (vy < 0.f) Damp(_ctx.ResponseTime());
    // With `defForceTgl` set the stick is ignored; otherwise it scales the push: an impulse of 2
    // with the stick at 0.5 gives 1.
    force = _ctx.defForceTgl ? _ctx.ImpulseValue() : _ctx.ImpulseValue() * stick;
  } else {
    if (vy > 0.f) Damp(_ctx.ResponseTime());
    // For an impulse of 2 the toggle gives −1.2. Without it the stick's sign sets the direction,
    // and a stick at 0 adds nothing.
    force = _ctx.defForceTgl ? _ctx.ImpulseValue() * -kReleaseForceShare : _ctx.ImpulseValue() * kReleaseForceShare * stick;
  }
  rb.AddImpulse({0.f, force});
}

void SurfState::CollisionEnterState(const tl::Collision2D& collision) {
  _ctx.HandleObstacleContact(collision, PlayerStateMachine::ContactForm::Surf);
}

void SurfState::ExitState() {
  playSound.StopSource();
  // The emptied handle is what lets `EnterState` start a new loop next time.
  playSound = {};
  // Trails vanish only on a real climb out of the wave; on a slower exit they stay visible, while
  // the particles stop either way.
  if (_ctx.playerRB().velocity().y > 2.f) PlayerStateMachine::Show(_ctx.surfTrails, false);
  PlayerStateMachine::Show(_ctx.surfTrailsParticle, false);
  // A take-off while the control is held leaves the wave's face: its spray stops with it.
  _ctx.Anim(SurferAnim::SideWave).SetBool("Play", false);
  if (tl::Collider2D* water = _ctx.waterCol.Get()) water->gameObject()->SetActive(false);
}
