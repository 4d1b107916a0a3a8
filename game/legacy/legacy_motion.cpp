/*
 * Supplies the pose curves and easing that the legacy controllers share. The vector versions run
 * the surfer's scalar SmoothDamp functions on one component after another.
 */
#include "game/legacy/legacy_motion.hpp"

#include "game/player/smooth_damp.hpp"

#include <algorithm>
#include <cmath>

float LegacyCurve::Evaluate(float time) const {
  if (keys.empty()) return 0.f;
  if (time <= keys.front().x) return keys.front().y;
  if (time >= keys.back().x) return keys.back().y;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (time <= keys[i].x) {
      // Linear between the two keys around time: from (0, 0) to (2, 10), time 0.5 reads 2.5.
      const glm::vec2 a = keys[i - 1], b = keys[i];
      const float span = b.x - a.x;
      return span > 0.f ? a.y + (b.y - a.y) * (time - a.x) / span : b.y;
    }
  }
  // A NaN time fails all the comparisons above and ends up here.
  return keys.back().y;
}

// The legacy controllers ease with the surfer's smoothing, one component at a time.
glm::vec3 SmoothDampAngles(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                           float deltaTime) {
  glm::vec3 out;
  // Each axis updates its own part of velocity, so the caller must keep that vector between steps
  // and pass it back unchanged.
  for (int i = 0; i < 3; ++i) out[i] = SmoothDamp::Angle(current[i], target[i], velocity[i], smoothTime, deltaTime);
  return out;
}

glm::vec2 SmoothDamp(const glm::vec2& current, const glm::vec2& target, glm::vec2& velocity, float smoothTime,
                     float deltaTime) {
  return {SmoothDamp::Value(current.x, target.x, velocity.x, smoothTime, deltaTime),
          SmoothDamp::Value(current.y, target.y, velocity.y, smoothTime, deltaTime)};
}

glm::vec3 LerpAngles(const glm::vec3& from, const glm::vec3& to, float t) {
  glm::vec3 out;
  for (int i = 0; i < 3; ++i) out[i] = SmoothDamp::LerpAngle(from[i], to[i], t);
  return out;
}
