/*
 * Declares the skate-slide state, which pulls the surfer down, jumps on a tap and leaves on water,
 * land or the ramp's end.
 */
#pragma once
#include "game/player/player_base_state.hpp"

/// Sliding down a skate ramp.
class SkidState : public PlayerBaseState {
 public:
  static constexpr float kPullShare = 1.5f;  // of gravity

  using PlayerBaseState::PlayerBaseState;
  PlayerState Kind() const override { return PlayerState::SKID; }
  void EnterState() override;
  void ResponseState(Response response) override;
  void UpdateState(Response response) override;
  bool CheckSwitchStates() override;
  void FixedUpdateState(Response response) override;
  void TriggerEnterState(tl::Collider2D* other) override;
  void ExitState() override;

  bool hasExitSkate = false, hasSetRotation = false;
  // Vertical velocity stored on touching a SkateStunt trigger.
  float rbVelocity = 0.f;
};
