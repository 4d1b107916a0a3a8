/*
 * Picks a tilt target from how long the current response has lasted and damps each angle toward
 * it; callers restart the clocks.
 */
#include "game/player/surfer_attitude.hpp"

#include "game/player/smooth_damp.hpp"

glm::vec3 SurferAttitude::Step(Response response, float tilt, float dt) {
  glm::vec3 target;
  if (response == Response::Tap) {
    turnTimeTop += dt;
    target = turnTimeTop < kTopTiltSeconds ? topTilt : topMove;
  } else {
    turnTimeBottom += dt;
    target = turnTimeBottom < kBottomTiltSeconds ? bottomTilt : bottomMove;
  }
  // Each axis keeps its own smoothing velocity, so a change of target bends the motion without a
  // jump.
  tempAngle.x = SmoothDamp::Angle(tempAngle.x, target.x, v_x, tilt, dt);
  tempAngle.y = SmoothDamp::Angle(tempAngle.y, target.y, v_y, tilt, dt);
  tempAngle.z = SmoothDamp::Angle(tempAngle.z, target.z, v_z, tilt, dt);
  return tempAngle;
}
