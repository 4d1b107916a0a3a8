#pragma once
#include <glm/vec3.hpp>

#include "game/player/player_types.hpp"

/// The tilt of the surfer on the wave's face: while the control is held the character leans to
/// `topTilt` for the first 0.6 s, then to `topMove`; let go, to `bottomTilt` for 0.4 s, then to
/// `bottomMove`. Each Euler component is damped toward its target as an angle.
struct SurferAttitude {
  static constexpr float kTopTiltSeconds = 0.6f, kBottomTiltSeconds = 0.4f;

  glm::vec3 topMove{0.f}, topTilt{0.f}, bottomMove{0.f}, bottomTilt{0.f};  ///< Euler degrees
  glm::vec3 tempAngle{0.f};  ///< the damped attitude, carried between calls
  float turnTimeTop = 0.f, turnTimeBottom = 0.f;

  /// Advances the turn clock of `response` by `dt` and returns the new attitude (smoothing `tilt` s).
  glm::vec3 Step(Response response, float tilt, float dt);

 private:
  float v_x = 0.f, v_y = 0.f, v_z = 0.f;
};
