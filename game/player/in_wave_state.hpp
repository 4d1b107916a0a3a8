#pragma once
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/event.hpp"
#include "engine/core/routine.hpp"
#include "game/common/stunt.hpp"
#include "game/player/player_base_state.hpp"
#include "game/player/surfer_attitude.hpp"

/// A wave stunt picked on the stunt selector, performed inside the wave: carve, bottom turn and the
/// 360 spin are posed from the stunt curves with a rhythmic rise; nose ride and switch stance lean
/// the character and end with the trick's own animation; the tube ride keeps the surfer low while
/// the breaking wave slides over, scores 100 a whole second inside (at most 5), and throws the surfer
/// off when caught.
class InWaveState : public PlayerBaseState {
 public:
  static constexpr float tubeRideStuntTime = 6.5f;          // s from the first frame in the water to the wave's return
  static constexpr float kTubeEndSeconds = 1.5f * 6.5f;     // s from entry to the end of the tube
  static constexpr float kMaxTubeSeconds = 5.f;             // s of the tube that score
  static constexpr float kCaughtY = -3.85f;                 // world units: this low the tube catches the surfer
  static constexpr float kTubeLipZ = -3.6f;                 // the breaking lip's local z during the ride
  static constexpr float kSlowMotion = 0.8f;
  static constexpr float kCurveRate = 0.7f, k360Rate = 0.8f;  // stunt clock per second
  static constexpr float kTrickEnd = 0.95f;                 // normalized time of the trick's animation
  static constexpr float kLeanTarget = -20.f, kLeanRelease = 19.5f;  // degrees
  static constexpr float kNoseRideHold = 0.25f;             // s at full lean before it comes back
  static constexpr float kHighRideY = 2.75f;                // world units: above it a carve is pushed down

  /// Carve and bottom-turn rise parameters by the surfer's height at entry.
  struct RiseBand {
    float offsetSpeed, posSpeed, offsetLimit;
  };
  static RiseBand CarveBand(float surferY);
  static RiseBand BottomTurnBand(float surferY);
  /// The saw tooth of the rise: `offset` + dt × speed, back to −limit once past limit.
  static float RiseOffset(float offset, float dt, const RiseBand& band);
  /// The tube ride's score for `seconds` inside its scoring zone: 100 a whole second, at most 5.
  static int TubeScore(int stuntScore, float seconds);

  using PlayerBaseState::PlayerBaseState;
  PlayerState Kind() const override { return PlayerState::INWAVESTATE; }
  void InitializeState() override;
  void EnterState() override;
  void ResponseState(Response response) override;
  void UpdateState(Response response) override;
  bool CheckSwitchStates() override;
  void FixedUpdateState(Response response) override;
  void CollisionEnterState(const tl::Collision2D& collision) override;
  void ExitState() override;
  void CheckTubeRideZone(bool inside) { isPlayerInTubeRideZone = inside; }

  Stunt stunt = Stunt::NONE;
  SurferAttitude attitude;
  float stuntTimeDelay = 0.f, multiplier = 0.f;
  float yOffset = 0.f;
  float _zRot = 0.f, _xRot = 0.f, zRotationLimit = 0.f, xRotationLimit = 0.f;
  float xIntialRotation = 0.f, zIntialRotation = 0.f;
  RiseBand carve{1.9f, 1.9f, 2.1f}, bottomTurn{1.9f, 1.9f, 2.1f};
  float tubeRideScore = 0.f;
  int score = 0;
  bool rotatePlayer = true, rotateBoard = false;
  bool isStuntReceived = false, isTubeRideOver = false, isPlayerInTubeRideZone = false;
  bool restrictTubeRideMovement = false;
  std::string _360StuntName;
  float initialDownVelocity = 0.f, initialUpVelocity = 0.f;
  glm::vec3 goingDownAngle{0.f}, goingUpAngle{0.f};

 private:
  void CurveTrick();
  void Lean();
  void TubeRideStep(Response response);
  void Caught();
  void SendTubeWaveBack();
  std::string PopupName() const;
  void Popup(int points);
  tl::Routine EndOfTube();
  tl::Routine TubeTimer();
  tl::Routine ReleaseNoseRide();
  int stundRound = 0, f_stundRound = 0;
  glm::vec2 refVelocity{0.f};
  tl::Subscription tubeSubscription_;
  tl::RoutineHandle unRestrictMovement, switchSurf, noseRideHold_;
  bool noseRideHoldStarted_ = false;
  bool caught_ = false;
  bool firstTubeStep_ = false;
  bool waveSentBack_ = true;
};
