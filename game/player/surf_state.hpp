#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/audio/sound_effect.hpp"
#include "game/player/player_base_state.hpp"
#include "game/player/surfer_attitude.hpp"

/// Riding the face of the wave: holding the control pushes the surfer up, letting go lets it drop,
/// each with a velocity damping that makes the turn crisp; the character tilts toward one of four
/// attitude targets. The gateway to the stunt, run and skid states.
class SurfState : public PlayerBaseState {
 public:
  static constexpr float kFastFall = -8.f;          // world units/s: below it only damping acts
  static constexpr float kReleaseForceShare = 0.6f;  // of the impulse while let go
  static constexpr float kEntryDampSeconds = 0.015f;
  static constexpr float kTrailLift = 0.12f, kTrailZ = -5.f;

  using PlayerBaseState::PlayerBaseState;
  PlayerState Kind() const override { return PlayerState::SURF; }
  void InitializeState() override;
  void EnterState() override;
  void ResponseState(Response response) override;
  void UpdateState(Response response) override;
  bool CheckSwitchStates() override;
  void FixedUpdateState(Response response) override;
  void CollisionEnterState(const tl::Collision2D& collision) override;
  void ExitState() override;

  /// The attitude targets by the side of the wave, the damped attitude and the turn clocks.
  SurferAttitude attitude;
  float initialDownVelocity = 0.f, initialUpVelocity = 0.f;
  glm::vec3 goingDownAngle{0.f}, goingUpAngle{0.f};

 private:
  void Damp(float smoothTime);
  glm::vec2 refVelocity{0.f};
  Quillmere::AudioPooling::SoundEffectHandle playSound;
};
