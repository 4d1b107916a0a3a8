/*
 * Runs the airborne part of a jump. Entry samples the vertical speed once and chooses the stunt
 * from that speed and from what is booked. Each update first looks for a landing in water or on
 * the ground, and otherwise advances a looping clock that samples the pose curves. `rbVelocity`
 * from entry sets the clock's rate for the whole jump, so `DecideStunt` has to run before `Pose`.
 * Exit puts back time scale, zoom and animator number, then settles whether a booked stunt
 * survives for a later jump.
 */
#include "game/player/stunt_state.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/run_state.hpp"
#include "game/player/skid_state.hpp"
#include "game/player/smooth_damp.hpp"
#include "game/player/stunt_curves.hpp"
#include "game/player/stunt_table.hpp"
#include "game/player/surf_state.hpp"

namespace {
constexpr float kZoomSizeSeconds = 0.5f, kZoomXSeconds = 0.6f;
constexpr float kZoomBackSizeSeconds = 0.5f, kZoomBackXSeconds = 0.4f;
constexpr glm::vec3 kKickflipBoardLift{0.f, 0.075f, 0.f};

void Mission(Stunt stunt) {
  RunHooks::Missions().CheckAndTrack_Common_MissionData(MissionsType::Stunt, static_cast<int>(stunt),
                                                           SubMissionType::ONE, 0);
}

// A waiting wave stunt owns the custom stunt, so `DecideStunt` asks this before writing the jump's
// own choice there.
bool WaveStuntWaiting(const PlayerStateMachine& ctx) { return ctx.isInWaveStuntCollected; }
}  // namespace

void StuntState::EnterState() {
  GameManager::OnPlayerStateEvent.Raise(PlayerState::STUNT);
  DecideStunt();
  stuntTimeDelay = 0.f;
}

// With nothing booked, a take-off at 15 gives AERIAL, 10 gives MEDIUMJUMP and 5 gives NONE with
// the "SurfDown" trigger. A booked air stunt is spent only above `kStuntTakeOff`; a slower jump
// leaves its flag set.
void StuntState::DecideStunt() {
  rbVelocity = _ctx.playerRB().velocity().y;
  const float v = rbVelocity;
  const bool airStuntPicked = _ctx.CustomStunt() != Stunt::NONE && _ctx.stuntCatergoryInt == 0;
  // The jump's own stunt drives the animator; a wave stunt booked earlier stays booked.
  auto setJumpInteger = [this] {
    // The row comes from `stunt`, not from the custom stunt, which may still hold a wave stunt.
    // Both AERIAL and MEDIUMJUMP yield 1 here.
    StuntRow row = StuntTableRow(stunt);
    _ctx.PlayerAnim().SetInteger("Stunt", row.animatorInt.value_or(_ctx.customStuntInt));
  };
  if (airStuntPicked && v > kStuntTakeOff) {
    _ctx.StuntZoom(true, kZoomSizeSeconds, kZoomXSeconds);
    tl::Time::SetTimeScale(kSlowMotion);
    stunt = _ctx.CustomStunt();
    _ctx.SetAnimInteger();
    // Clearing the flag marks the booking as spent, so `ExitState` will not hold it over for
    // another jump.
    _ctx.isAirStuntCollected = false;
    _ctx.stuntTimeCoolDown = PlayerStateMachine::kStuntWindow;
    _ctx.PlayNextVoiceLine(_ctx.CharacterStunt, stundRound, _ctx.f_CharacterStunt, f_stundRound);
  } else if (v <= kStuntTakeOff) {
    if (v >= kMediumJump && v < kStuntTakeOff) {
      stunt = Stunt::MEDIUMJUMP;
      if (!WaveStuntWaiting(_ctx)) _ctx.SetCustomStunt(Stunt::MEDIUMJUMP);
      setJumpInteger();
    } else {
      stunt = Stunt::NONE;
      _ctx.PlayerAnim().SetTrigger("SurfDown");
    }
    return;
  } else if (!_ctx.isAirStuntCollected) {
    stunt = Stunt::AERIAL;
    if (!WaveStuntWaiting(_ctx)) _ctx.SetCustomStunt(Stunt::AERIAL);
    Mission(Stunt::AERIAL);
    setJumpInteger();
    _ctx.PlayNextVoiceLine(_ctx.CharacterStunt, stundRound, _ctx.f_CharacterStunt, f_stundRound);
    if (GameManager::instance && GameManager::instance->isOnBoarding) {
      GameManager::instance->onBoardingStatus = OnBoardStatus::AirStunt;
    }
    return;
  } else {
    // Reached when an air stunt is flagged but the custom stunt no longer names it, as after a
    // slow jump whose exit cleared the custom stunt. `savedStunt` brings it back.
    _ctx.SetCustomStunt(_ctx.savedStunt);
    stunt = _ctx.savedStunt;
    _ctx.SetAnimInteger();
    _ctx.isAirStuntCollected = false;
  }
  // Only the two branches that perform a booked stunt get here. The AERIAL branch has reported its
  // own mission and returned, and a medium jump reports none.
  Mission(_ctx.CustomStunt());
  GameManager::AirStuntEvent.Raise(false);
}

void StuntState::UpdateState(Response) {
  // After a switch the next state drives the character, so no pose may be written on top of it.
  if (CheckSwitchStates()) return;
  Pose();
}

bool StuntState::CheckSwitchStates() {
  if (_ctx.InWater()) {
    // Only a real stunt pays: landing a KICKFLIP shows 450, while NONE and MEDIUMJUMP have no
    // score in the table and show no popup.
    if (stunt != Stunt::NONE && stunt != Stunt::MEDIUMJUMP) {
      PlayerStateMachine::Show(_ctx.scoreVfx, true);
      RunHooks::ScorePopup().ShowStuntScore(StuntName(stunt), StuntTableRow(stunt).score.value_or(0));
    }
    SwitchState(_factory.Surf());
    return true;
  }
  if (SwitchOnGround()) return true;
  return false;
}

void StuntState::Pose() {
  const float dt = tl::Time::deltaTime();
  // The rate follows the take-off speed, not the current one: a take-off at 15 gives 0.75, so one
  // loop of the curves takes about 1.33 s of game time.
  multiplier = StuntClockRate(rbVelocity, minVelocity, maxVelocity);
  stuntTimeDelay += dt * multiplier;
  // The curves are sampled from 0 up to 1 and then start over; the overshoot is dropped, not
  // carried into the next loop.
  if (stuntTimeDelay >= 1.f) stuntTimeDelay = 0.f;
  const float t = stuntTimeDelay;
  SurferPhysics& rb = _ctx.playerRB();
  // Only the rise is damped. The horizontal speed is its own target, so the smoothing brakes the
  // vertical part, and once the surfer falls this step is skipped.
  if (rb.velocity().y > 0.f) {
    glm::vec2 v = rb.velocity();
    rb.SetVelocity(SmoothDamp::Vector(v, glm::vec2(v.x, 0.f), refVelocity, kRiseDampSeconds, dt));
  }
  tl::Transform* holder = _ctx.CharacterBaseHolder();
  StuntCurves* curves = _ctx.Curves();
  // Placed after the damping, so the rise is still braked when there is nothing to pose.
  if (!holder || !curves) return;
  const float d = GameManager::instance ? static_cast<float>(GameManager::instance->playerDirection) : 1.f;
  // Starting from the current angles lets a case set just some axes: VORTASPIN replaces y and z
  // and keeps x. Multiplying by `d` mirrors a turn for the other riding direction.
  glm::vec3 pose = holder->localEulerAngles();
  switch (stunt) {
    case Stunt::AERIAL:
      pose = {curves->aerielRotXCurve.Evaluate(t), curves->aerialRotYCurve.Evaluate(t) * d,
              curves->aerialRotZCurve.Evaluate(t) * d};
      break;
    case Stunt::VORTASPIN:
      pose.y = curves->vortaRotYCurve.Evaluate(t) * d;
      pose.z = curves->vortaRotZCurve.Evaluate(t) * d;
      break;
    case Stunt::RODEO:
      pose = {curves->rodeoXCurve.Evaluate(t) * d, curves->rodeoYCurve.Evaluate(t) * d,
              curves->rodeoZCurve.Evaluate(t) * d};
      break;
    case Stunt::KICKFLIP:
      pose.x = curves->kickflipXCurve.Evaluate(t);
      pose.z = curves->kickflipZCurve.Evaluate(t) * d;
      break;
    case Stunt::SUPERMAN:
      pose.z = curves->superManXCurve.Evaluate(t) * d;
      break;
    case Stunt::MEDIUMJUMP:
      pose.x = curves->mediumJumpRotXCurve.Evaluate(t);
      break;
    default:
      break;
  }
  if (_ctx.IsGrounded() || _ctx.InWater()) return;
  // A kickflip turns the board under the surfer, with a small lift; the other stunts turn the
  // whole character.
  if (stunt == Stunt::KICKFLIP) {
    if (tl::Transform* board = _ctx.BoardPos()) {
      board->SetLocalEulerAngles(pose);
      board->SetLocalPosition(kKickflipBoardLift);
    }
  } else {
    holder->SetEulerAngles(pose);
  }
}

// The pull uses the full speed, horizontal part included: with a gravity of −10 and a velocity of
// (6, 8) the force is −10 − 10 = −20. Faster jumps are therefore pulled down harder.
void StuntState::FixedUpdateState(Response) {
  SurferPhysics& rb = _ctx.playerRB();
  rb.AddForce({0.f, rb.gravity().y - glm::length(rb.velocity())});
}

void StuntState::CollisionEnterState(const tl::Collision2D& collision) {
  _ctx.HandleObstacleContact(collision, PlayerStateMachine::ContactForm::Stunt);
}

void StuntState::ExitState() {
  tl::Time::SetTimeScale(1.f);
  _ctx.StuntZoom(false, kZoomBackSizeSeconds, kZoomBackXSeconds);
  // Undoes the kickflip's rotation only; the lift is zeroed when `SurfState::EnterState` resets
  // the board's local position.
  if (tl::Transform* board = _ctx.BoardPos()) board->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
  _ctx.PlayerAnim().SetInteger("Stunt", 0);
  // A forced switch (a fall, the fly board) keeps a booked stunt waiting and the selector as it is.
  const bool booked = _ctx.isAirStuntCollected || _ctx.isInWaveStuntCollected;
  if (_ctx.forcedSwitch()) {
    _ctx.SetCustomStunt(booked ? _ctx.savedStunt : Stunt::NONE);
    return;
  }
  // A flag still set means the booking was not used, so `savedStunt` is kept and only the custom
  // stunt is cleared; `DecideStunt` restores it on a later fast jump. A waiting wave stunt returns
  // early and keeps both values. Otherwise the booking is over, and the selector hears of it
  // unless the jump was a plain AERIAL.
  if (!_ctx.isAirStuntCollected) {
    if (_ctx.isInWaveStuntCollected) return;
    if (_ctx.CustomStunt() != Stunt::AERIAL) RunHooks::StuntSelection().OnStuntCompleted();
    _ctx.savedStunt = Stunt::NONE;
  }
  _ctx.SetCustomStunt(Stunt::NONE);
}
