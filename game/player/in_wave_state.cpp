/*
 * Performs the one stunt booked in savedStunt, along one of three paths. Carve, bottom turn and
 * 360 follow curves over time in CurveTrick; nose ride and switch stance lean until their
 * animation is nearly over; the tube ride is steered in the fixed step and ends by a timer or by
 * being caught. EnterState sets up the path and ExitState undoes it, clearing the booking, so
 * whatever needs the stunt's name or score must read it before the switch.
 */
#include "game/player/in_wave_state.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/collision_2d.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/fall_state.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/run_state.hpp"
#include "game/player/smooth_damp.hpp"
#include "game/player/stunt_curves.hpp"
#include "game/player/stunt_table.hpp"
#include "game/player/surf_state.hpp"

namespace {

constexpr float kZoomSeconds = 1.f, kZoomBackSizeSeconds = 0.5f, kZoomBackXSeconds = 0.4f;
// Factors of the impulse value; the negative sign makes them push downward.
constexpr float kHighImpulse = -1.25f, kReleaseShare = -0.6f, kHighRidePush = -0.4f;
constexpr float kLeanFraction = 5.f, kNoseLeanFraction = 1.1f, kStanceLeanFraction = 1.25f;
constexpr float kLeanDone = 0.5f;  // degrees from upright that end the first lean phase

// Without a hub, or with a direction of 0, the side counts as right.
float Direction() { return GameManager::instance && GameManager::instance->playerDirection < 0 ? -1.f : 1.f; }
// The tutorial's popups and steps belong to a run it guides; a first run without one is a normal run.
bool InTutorial() { return GameManager::instance && GameManager::instance->TutorialGuidesRun(); }

/// An angle as the signed difference from 0, in (−180, 180].
float Signed(float degrees) { return SmoothDamp::DeltaAngle(0.f, degrees); }

}  // namespace

// --- Tables.

InWaveState::RiseBand InWaveState::CarveBand(float y) {
  // The lower the surfer starts, the larger the values. Both limits belong to the middle band:
  // −0.85 and −1.55 give 2.2, 2.2, 2.5, while −1.6 gives the last row.
  if (y > -0.85f) return {1.9f, 1.9f, 2.1f};
  if (y >= -1.55f) return {2.2f, 2.2f, 2.5f};
  return {2.5f, 2.5f, 2.9f};
}

InWaveState::RiseBand InWaveState::BottomTurnBand(float y) {
  if (y > -0.85f) return {1.9f, 1.9f, 2.1f};
  if (y >= -1.55f) return {2.25f, 2.25f, 2.5f};
  return {2.6f, 2.6f, 2.9f};
}

float InWaveState::RiseOffset(float offset, float dt, const RiseBand& band) {
  // The offset climbs and then jumps to the negative limit, so the surfer rises, dips and rises
  // again. With speed and limit both 2 and a dt of 0.1, 1.9 becomes 2.1, which is over the limit,
  // and −2 is returned.
  offset += dt * band.offsetSpeed;
  return offset > band.offsetLimit ? -band.offsetLimit : offset;
}

int InWaveState::TubeScore(int stuntScore, float seconds) {
  // Only whole seconds count: at 50 points, 0.9 s gives 0 and 2.7 s gives 100, if the cap allows
  // that long.
  return stuntScore * static_cast<int>(std::floor(std::clamp(seconds, 0.f, kMaxTubeSeconds)));
}

// --- The state.

void InWaveState::InitializeState() {
  // Angles are in degrees, so 347 stands for −13 and the left topTilt mirrors the right one. The
  // other poses are not plain mirrors: bottomTilt serves both sides, and the left bottomMove
  // equals the right topMove.
  const bool right = Direction() > 0;
  attitude.topTilt = right ? glm::vec3(23, 0, 13) : glm::vec3(23, 0, 347);
  attitude.topMove = right ? glm::vec3(345, 358, 10) : glm::vec3(11, 0, 12);
  attitude.bottomTilt = glm::vec3(310, 0, 0);
  attitude.bottomMove = right ? glm::vec3(349, 0, 348) : glm::vec3(345, 358, 10);
}

void InWaveState::EnterState() {
  GameManager::OnPlayerStateEvent.Raise(PlayerState::INWAVESTATE);
  _ctx.SetCustomStunt(_ctx.savedStunt);
  // This copy steers the state until the exit, while savedStunt stays booked because PopupName
  // reads it.
  stunt = _ctx.savedStunt;
  _ctx.SetAnimInteger();
  _ctx.isInWaveStuntCollected = false;
  isStuntReceived = true;
  caught_ = false;
  if (stunt == Stunt::TUBERIDE) {
    if (tl::Transform* lip = _ctx.fallingWave.Get()) {
      glm::vec3 p = lip->localPosition();
      lip->SetLocalPosition({p.x, p.y, kTubeLipZ});
    }
    isTubeRideOver = false;
    restrictTubeRideMovement = true;
    firstTubeStep_ = true;
    waveSentBack_ = false;
    // A timer left from an earlier ride has to stop first, or it could end this one too soon.
    _ctx.StopRoutine(unRestrictMovement);
    unRestrictMovement = _ctx.StartRoutine(EndOfTube());
  } else {
    _ctx.StuntZoom(true, kZoomSeconds, kZoomSeconds);
    tl::Time::SetTimeScale(kSlowMotion);
  }
  const float y = _ctx.transform()->position().y;
  // The bands are picked once from the entry height, so the rise itself does not change them
  // midway.
  carve = CarveBand(y);
  bottomTurn = BottomTurnBand(y);
  GameManager::InWaveZoneEvent.Raise(false);
  isPlayerInTubeRideZone = false;
  tubeSubscription_ = GameManager::TubeRideEvent.Subscribe([this](bool inside) { CheckTubeRideZone(inside); });
  _ctx.PlayNextVoiceLine(_ctx.CharacterStunt, stundRound, _ctx.f_CharacterStunt, f_stundRound);
  tl::Transform* holder = _ctx.CharacterBaseHolder();
  const glm::vec3 local = holder ? holder->localEulerAngles() : glm::vec3(0.f);
  zIntialRotation = local.z;
  xIntialRotation = local.x;
  yOffset = 0.f;
  stuntTimeDelay = 0.f;
  attitude.turnTimeTop = attitude.turnTimeBottom = 0.f;
  xRotationLimit = kLeanTarget;
  zRotationLimit = Direction() * kLeanTarget;
  noseRideHoldStarted_ = false;
  tubeRideScore = 0.f;
  score = 0;
  goingDownAngle = holder ? holder->eulerAngles() : glm::vec3(0.f);
  _ctx.playerRB().SetVelocity({0.f, 0.f});
  PlayerStateMachine::Show(_ctx.surfTrails, true);
  _360StuntName = std::string("360") + "\u00b0" + " spin";
}

// A tap or a release records the current speed and pose and restarts one of the two turn timers,
// the bottom one for a tap and the top one for a release; other responses change nothing.
void InWaveState::ResponseState(Response response) {
  tl::Transform* holder = _ctx.CharacterBaseHolder();
  GameManager* hub = GameManager::instance;
  if (response == Response::Tap) {
    initialDownVelocity = glm::length(_ctx.playerRB().velocity());
    if (holder) goingDownAngle = holder->eulerAngles();
    attitude.turnTimeBottom = 0.f;
    if (hub && hub->isOnBoarding) hub->onBoardingStatus = OnBoardStatus::Tap;
  } else if (response == Response::Release) {
    initialUpVelocity = _ctx.playerRB().velocity().y;
    if (holder) goingUpAngle = holder->eulerAngles();
    attitude.turnTimeTop = 0.f;
    if (hub && hub->isOnBoarding) hub->onBoardingStatus = OnBoardStatus::Release;
  }
}

void InWaveState::UpdateState(Response) {
  _ctx.FollowTrails();
  switch (stunt) {
    case Stunt::CARVE:
    case Stunt::BOTTOMTURN:
    case Stunt::THREE60:
      CurveTrick();
      break;
    case Stunt::NOSERIDE:
    case Stunt::TUBERIDE:
    case Stunt::SWITCHSTANCE:
      // ExitState clears isStuntReceived, so no check runs from here once the stunt has ended.
      if (isStuntReceived) CheckSwitchStates();
      break;
    default:
      break;
  }
}

std::string InWaveState::PopupName() const {
  // Valid only while the stunt is booked; after ExitState has cleared savedStunt the name is lost.
  return _ctx.savedStunt == Stunt::THREE60 ? _360StuntName : StuntName(_ctx.savedStunt);
}

void InWaveState::Popup(int points) { RunHooks::ScorePopup().ShowStuntScore(PopupName(), points); }

// Drives the trick by stuntTimeDelay, which runs from 0 to 1 at the trick's own rate: a rate of
// 0.5 would take 2 seconds. The pose is read from the curves at the progress before this frame's
// step, with the side of the wave flipping y and z, and x as well for the 360.
void InWaveState::CurveTrick() {
  const float dt = tl::Time::deltaTime();
  const float d = Direction();
  tl::Transform* holder = _ctx.CharacterBaseHolder();
  StuntCurves* curves = _ctx.Curves();
  const float t = stuntTimeDelay;
  if (holder && curves) {
    glm::vec3 pose = holder->localEulerAngles();
    if (stunt == Stunt::CARVE) {
      pose = {curves->carveXCurve.Evaluate(t), curves->carveYCurve.Evaluate(t) * d, curves->carveZCurve.Evaluate(t) * d};
    } else if (stunt == Stunt::BOTTOMTURN) {
      pose = {curves->bottomTurnXCurve.Evaluate(t), curves->bottomTurnYCurve.Evaluate(t) * d,
              curves->bottomTurnZCurve.Evaluate(t) * d};
    } else {
      pose = {curves->t60RotXCurve.Evaluate(t) * d, curves->t60RotYCurve.Evaluate(t) * d,
              curves->t60RotZCurve.Evaluate(t) * d};
    }
    // Progress goes on even when the pose is not applied, so the trick still ends on time.
    if (!_ctx.IsGrounded() && _ctx.InWater()) holder->SetEulerAngles(pose);
  }
  if (stunt != Stunt::THREE60) {
    const RiseBand& band = stunt == Stunt::CARVE ? carve : bottomTurn;
    yOffset = RiseOffset(yOffset, dt, band);
    const glm::vec3 p = _ctx.transform()->position();
    // Moves a share of the offset each frame: with an offset of 1, posSpeed 2.5 and dt 0.02 the
    // surfer rises by 0.05. The clamp keeps a long frame from going past the offset.
    const float y = p.y + (p.y + yOffset - p.y) * std::clamp(dt * band.posSpeed, 0.f, 1.f);
    _ctx.playerRB().SetPosition({p.x, y});
  }
  multiplier = stunt == Stunt::THREE60 ? k360Rate : kCurveRate;
  stuntTimeDelay += dt * multiplier;
  if (stuntTimeDelay < 1.f) return;
  stuntTimeDelay = 0.f;
  // The popup comes before the switch, since leaving the state clears the booked stunt.
  if (_ctx.InWater() && !InTutorial()) Popup(_ctx.stuntScore);
  SwitchState(_factory.Surf());
}

// Returns true only when it has switched state. An animator transition holds back the water
// branch, but the check for land below still runs.
bool InWaveState::CheckSwitchStates() {
  if (_ctx.InWater() && !_ctx.PlayerAnim().IsInTransition(0)) {
    if (stunt != Stunt::TUBERIDE) {
      Lean();
      // The trick's own animation decides its end: the state it left may still be near its end.
      const std::string own = "Stunt" + std::to_string(_ctx.customStuntInt);
      if (_ctx.PlayerAnim().IsInState(0, own) && _ctx.PlayerAnim().NormalizedTime(0) >= kTrickEnd) {
        if (!InTutorial()) Popup(_ctx.stuntScore);
        SwitchState(_factory.Surf());
        return true;
      }
    } else if (!isTubeRideOver) {
      // Set when the timer starts, not when the ride ends; it keeps later frames from starting the
      // timer again.
      isTubeRideOver = true;
      _ctx.StopRoutine(switchSurf);
      switchSurf = _ctx.StartRoutine(TubeTimer());
    }
  }
  if (_ctx.hitSurface() == Surface::Land) {
    SwitchState(_factory.Run());
    return true;
  }
  return false;
}

// Works in two phases. First the body eases from its entry angles to 360, which is upright; once z
// is within half a degree, the second phase leans the board towards the limits and lets it come
// back. Each LerpAngle covers a fraction of the remaining angle: at 5 × 0.02 = 0.1, a z of 350
// becomes 351.
void InWaveState::Lean() {
  const float dt = tl::Time::deltaTime();
  tl::Transform* holder = _ctx.CharacterBaseHolder();
  if (!holder) return;
  if (rotatePlayer) {
    zIntialRotation = SmoothDamp::LerpAngle(zIntialRotation, 360.f, kLeanFraction * dt);
    xIntialRotation = SmoothDamp::LerpAngle(xIntialRotation, 360.f, kLeanFraction * dt);
    holder->SetLocalEulerAngles({xIntialRotation, 0.f, zIntialRotation});
  }
  if (!rotateBoard && std::abs(SmoothDamp::DeltaAngle(holder->localEulerAngles().z, 360.f)) <= kLeanDone) {
    rotatePlayer = false;
    rotateBoard = true;
  }
  if (!rotateBoard) return;
  // Only the nose ride moves _zRot; a switch stance leans about x alone.
  if (stunt == Stunt::NOSERIDE) {
    _zRot = SmoothDamp::LerpAngle(_zRot, zRotationLimit, kNoseLeanFraction * dt);
    const float z = Signed(_zRot);
    const bool full = Direction() > 0 ? z <= -kLeanRelease : z >= kLeanRelease;
    // The flag lets the hold start once, although the full lean is seen again in later frames.
    if (full && !noseRideHoldStarted_) {
      noseRideHoldStarted_ = true;
      noseRideHold_ = _ctx.StartRoutine(ReleaseNoseRide());
    }
  }
  _xRot = SmoothDamp::LerpAngle(_xRot, xRotationLimit, kStanceLeanFraction * dt);
  // After the lean has reached the release angle its target becomes 0, so the same easing brings
  // the board back.
  if (Signed(_xRot) <= -kLeanRelease) xRotationLimit = 0.f;
  holder->SetLocalEulerAngles({_xRot, 0.f, _zRot});
}

tl::Routine InWaveState::ReleaseNoseRide() {
  co_await tl::WaitForSeconds{kNoseRideHold};
  // With the target at 0, Lean eases the roll back from the next frame on.
  zRotationLimit = 0.f;
  noseRideHold_ = {};
}

tl::Routine InWaveState::TubeTimer() {
  co_await tl::WaitForSeconds{tubeRideStuntTime};
  switchSurf = {};
  SendTubeWaveBack();
}

tl::Routine InWaveState::EndOfTube() {
  co_await tl::WaitForSeconds{kTubeEndSeconds};
  // The handle is emptied before the switch below, because ExitState stops the routine it holds
  // and that would be this one.
  unRestrictMovement = {};
  // The surfer may have left the state during the wait; then no score is shown and no switch is
  // made.
  if (_ctx.CurrentState() != this) co_return;
  _ctx.PlayerAnim().SetTrigger("IsTubeRideEnd");
  restrictTubeRideMovement = false;
  Popup(score);
  SwitchState(_factory.Surf());
}

void InWaveState::SendTubeWaveBack() {
  // The timer, a catch and the exit can all get here in one ride; the flag lets only the first
  // raise the event.
  if (waveSentBack_) return;
  waveSentBack_ = true;
  GameManager::OnStuntCollectEvent.Raise(Stunt::NONE);
}

void InWaveState::FixedUpdateState(Response response) {
  if (restrictTubeRideMovement) TubeRideStep(response);
  SurferPhysics& rb = _ctx.playerRB();
  const float dt = tl::Time::fixedDeltaTime();
  if (_ctx.CurrentState() != this) return;  // caught this step
  if (stunt == Stunt::SWITCHSTANCE || stunt == Stunt::NOSERIDE) {
    // Eases the velocity towards zero, so these two tricks hold the surfer nearly in place.
    rb.SetVelocity(SmoothDamp::Vector(rb.velocity(), glm::vec2(0.f), refVelocity, _ctx.ResponseTime(), dt));
  }
  if ((stunt == Stunt::BOTTOMTURN || stunt == Stunt::CARVE) && _ctx.transform()->position().y >= kHighRideY) {
    rb.AddImpulse({0.f, _ctx.ImpulseValue() * kHighRidePush});
  }
}

// Steers one fixed step of the tube: from y 0 up the surfer is pushed down whatever the touch,
// below it a tap lifts him and anything else lets him sink at 0.6 of that strength. Motion against
// the new push is damped first below 0. The score is brought up to date before the catch is
// tested, so the last step still counts.
void InWaveState::TubeRideStep(Response response) {
  SurferPhysics& rb = _ctx.playerRB();
  const float dt = tl::Time::fixedDeltaTime();
  auto damp = [&] { rb.SetVelocity(SmoothDamp::Vector(rb.velocity(), glm::vec2(0.f), refVelocity, _ctx.ResponseTime(), dt)); };
  const float y = _ctx.transform()->position().y;
  // Standing still means the body came into this step stopped; the pushes and dampings below may
  // themselves land on exactly zero, which is not being stuck. The entry's own stop does not count.
  const bool stoppedBefore = rb.velocity().y == 0.f && !firstTubeStep_;
  firstTubeStep_ = false;
  if (y >= 0.f) {
    rb.AddImpulse({0.f, _ctx.ImpulseValue() * kHighImpulse});
    if (rb.velocity().y > 0.f) damp();
  } else if (response == Response::Tap) {
    if (rb.velocity().y < 0.f) damp();
    rb.AddImpulse({0.f, _ctx.ImpulseValue()});
  } else {
    if (rb.velocity().y > 0.f) damp();
    rb.AddImpulse({0.f, _ctx.ImpulseValue() * kReleaseShare});
  }
  if (isPlayerInTubeRideZone) {
    tubeRideScore = std::min(tubeRideScore + dt, kMaxTubeSeconds);
    score = TubeScore(_ctx.stuntScore, tubeRideScore);
  }
  if (stoppedBefore || y <= kCaughtY) {
    Caught();
    return;
  }
  const glm::vec3 angles = attitude.Step(response, _ctx.TiltDuration(), dt);
  // Reached only if the surfer was not caught, so the ride's tilt does not overwrite the pose of
  // the fall.
  if (tl::Transform* holder = _ctx.CharacterBaseHolder()) holder->SetEulerAngles(angles);
}

void InWaveState::Caught() {
  SendTubeWaveBack();
  // The tube threw the surfer: the trick is not counted, but everything else of the exit runs, so the
  // stunt buttons and the wave are ready after a continue.
  caught_ = true;
  _ctx.SetCachedStateOnFall(this);
  // Read before the fall switch, with the name below, and shown after it only when there are
  // points to show.
  const int points = score;
  const std::string name = PopupName();  // the exit forgets the booked stunt
  PlayerStateMachine::Show(_ctx.surfTrailsParticle, false);
  _ctx.FallStateSwitch();
  if (points > 0) RunHooks::ScorePopup().ShowStuntScore(name, points);
}

void InWaveState::CollisionEnterState(const tl::Collision2D& collision) {
  tl::GameObject* other = collision.gameObject;
  // The contact test comes last, so it is asked only about objects tagged as obstacles.
  if (!other || other->tag() != "Obstacle" || !_ctx.FirstContactThisStep(other)) return;
  GameManager* hub = GameManager::instance;
  // With hasCollision set the hit is ignored before the shield is looked at, so the shield is not
  // spent on it.
  if (hub && hub->hasCollision) return;
  if (hub && hub->hasShield) {
    // The shield is used up; the obstacle stays solid.
    hub->hasShield = false;
    _ctx.SetShieldStatus(false);
    RunHooks::Hud().SetShieldDisable();
    return;
  }
  _ctx.SetCachedStateOnFall(this);
  SwitchState(_factory.Fall());
}

void InWaveState::ExitState() {
  // The branch depends on stunt, which is why that field is cleared at the very end of this
  // method.
  if (stunt != Stunt::TUBERIDE) {
    tl::Time::SetTimeScale(1.f);
    _ctx.StuntZoom(false, kZoomBackSizeSeconds, kZoomBackXSeconds);
  } else {
    SendTubeWaveBack();  // a tube left early still sends its wave back
  }
  if (tl::Transform* lip = _ctx.fallingWave.Get()) lip->SetLocalPosition(glm::vec3(0.f));
  if (!caught_) {
    // The mission needs the stunt that was just performed, so this must run before SetCustomStunt
    // resets it.
    RunHooks::Missions().CheckAndTrack_Common_MissionData(MissionsType::Stunt, static_cast<int>(_ctx.CustomStunt()),
                                                             SubMissionType::TWO, 0);
  }
  _ctx.PlayerAnim().SetInteger("Stunt", 0);
  _ctx.SetCustomStunt(Stunt::NONE);
  // Lean continues from these angles and does not reset them itself, so the next stunt relies on
  // their being zero here.
  _xRot = zRotationLimit = yOffset = _zRot = xRotationLimit = 0.f;
  rotatePlayer = true;
  rotateBoard = isStuntReceived = isTubeRideOver = isPlayerInTubeRideZone = restrictTubeRideMovement = false;
  attitude.tempAngle = glm::vec3(0.f);
  attitude.turnTimeTop = attitude.turnTimeBottom = 0.f;
  // A stunt collected during this one keeps its booking: savedStunt is left alone and no
  // completion is reported.
  if (!_ctx.isInWaveStuntCollected) {
    _ctx.savedStunt = Stunt::NONE;
    _ctx.stuntTimeCoolDown = PlayerStateMachine::kStuntWindow;
    RunHooks::StuntSelection().OnStuntCompleted();
  }
  tubeSubscription_ = {};
  if (GameManager* hub = GameManager::instance; hub && hub->TutorialGuidesRun()) {
    hub->onBoardingStatus = OnBoardStatus::InWaveCompleted;
  } else {
    PlayerStateMachine::Show(_ctx.scoreVfx, true);
  }
  // Both tube timers end with the state.
  _ctx.StopRoutine(switchSurf);
  _ctx.StopRoutine(unRestrictMovement);
  // A hold still waiting would otherwise set the lean target of a later nose ride to 0 too early.
  _ctx.StopRoutine(noseRideHold_);
  stunt = Stunt::NONE;
}
