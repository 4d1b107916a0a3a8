#pragma once
#include "game/player/player_base_state.hpp"

/// The jet ski tows the surfer in while the wave and the eel take their places; 4 s after entry the
/// surfer is let go into the surf state and the world starts moving.
class IntroState : public PlayerBaseState {
 public:
  static constexpr float kReleaseSeconds = 4.f;   // s after entry
  static constexpr float kWaveDelay = 2.f, kWaveSeconds = 4.f;  // MovableWave to d × −6
  static constexpr float kEelDelay = 1.f, kEelSeconds = 6.f;    // eel to its rest x

  using PlayerBaseState::PlayerBaseState;
  PlayerState Kind() const override { return PlayerState::INTRO; }
  void EnterState() override;
  void UpdateState(Response response) override;
  void ExitState() override;

  /// Seconds since entry.
  float elapsed = 0.f;

 private:
  void LetGo();
};
