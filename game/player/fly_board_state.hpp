#pragma once
#include <glm/vec2.hpp>

#include "game/player/player_base_state.hpp"

/// Hovering on the jet board while the power-up lasts, kept within a height band.
class FlyBoardState : public PlayerBaseState {
 public:
  static constexpr float kClimbBelow = 3.5f;       // world y: below it small lifts only
  static constexpr float kClimbImpulse = 0.3f;
  static constexpr float kBandLow = 4.5f, kBandHigh = 10.f;  // world y
  static constexpr float kBandPush = 1.2f;         // × the impulse value, back into the band
  static constexpr float kControlImpulse = 0.7f;   // inside the band, not scaled
  static constexpr float kTilt = -7.5f;            // degrees, × direction

  using PlayerBaseState::PlayerBaseState;
  PlayerState Kind() const override { return PlayerState::FLYBOARD; }
  void EnterState() override;
  void ResponseState(Response response) override;
  void UpdateState(Response response) override;
  bool CheckSwitchStates() override;
  void FixedUpdateState(Response response) override;
  void ExitState() override;

 private:
  void Damp();
  glm::vec2 refVelocity{0.f};
};
