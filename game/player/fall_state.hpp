#pragma once
#include <glm/vec3.hpp>

#include "game/player/player_base_state.hpp"

/// The wipe-out: the board sinks and spins, or, after the eel's strike, the surfer stops dead. The
/// run screens end the run or continue it; nothing switches out of this state by itself.
class FallState : public PlayerBaseState {
 public:
  static constexpr glm::vec3 constantGravity{30.f, 0.f, 30.f};  // degrees of spin per unit of sinking
  static constexpr float speed = 5.f;                           // world units/s the board sinks
  static constexpr float kRiseDamp = 0.3f;                      // of the rise lost per second

  using PlayerBaseState::PlayerBaseState;
  PlayerState Kind() const override { return PlayerState::FALL; }
  void EnterState() override;
  void UpdateState(Response response) override;

  int fallRound = 0, f_fallRound = 0;
};
