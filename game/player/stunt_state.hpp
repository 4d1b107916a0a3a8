#pragma once
#include <glm/vec2.hpp>

#include "game/common/stunt.hpp"
#include "game/player/player_base_state.hpp"

/// In the air after leaving the water: the take-off speed decides the jump's stunt, the curves pose
/// the character, a pull grows with the speed, and landing in the water pays the stunt's score.
class StuntState : public PlayerBaseState {
 public:
  static constexpr float kStuntTakeOff = 13.f;   // world units/s: above it an air stunt
  static constexpr float kMediumJump = 7.f;      // world units/s: from it up to 13 a medium jump
  static constexpr float maxVelocity = 25.f, minVelocity = 5.f;  // range of the clock's rate
  static constexpr float kSlowMotion = 0.8f;     // time scale of a booked stunt
  static constexpr float kRiseDampSeconds = 0.5f;

  using PlayerBaseState::PlayerBaseState;
  PlayerState Kind() const override { return PlayerState::STUNT; }
  void EnterState() override;
  void UpdateState(Response response) override;
  bool CheckSwitchStates() override;
  void FixedUpdateState(Response response) override;
  void CollisionEnterState(const tl::Collision2D& collision) override;
  void ExitState() override;

  Stunt stunt = Stunt::NONE;
  float rbVelocity = 0.f;
  float stuntTimeDelay = 0.f;
  float multiplier = 1.f;

 private:
  void DecideStunt();
  void Pose();
  int stundRound = 0, f_stundRound = 0;
  glm::vec2 refVelocity{0.f};
};
