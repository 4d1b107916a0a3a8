#pragma once
#include "game/audio/sound_effect.hpp"
#include "game/player/player_base_state.hpp"

/// Running on a land section with the board under the arm; each tap on the ground jumps.
class RunState : public PlayerBaseState {
 public:
  static constexpr float kPullShare = 0.35f;  // of gravity, × half the player speed

  using PlayerBaseState::PlayerBaseState;
  PlayerState Kind() const override { return PlayerState::RUN; }
  void EnterState() override;
  void ResponseState(Response response) override;
  void UpdateState(Response response) override;
  bool CheckSwitchStates() override;
  void FixedUpdateState(Response response) override;
  void CollisionEnterState(const tl::Collision2D& collision) override;
  void TriggerEnterState(tl::Collider2D* other) override;
  void ExitState() override;

  void Jump(float thrust, bool bounce);
  bool isRunning = false, isJumping = false, exitedLand = false;

 private:
  Quillmere::AudioPooling::SoundEffectHandle playSound;
};
