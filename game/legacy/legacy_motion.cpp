#include "game/legacy/legacy_motion.hpp"

#include <algorithm>
#include <cmath>

float LegacyCurve::Evaluate(float time) const {
  if (keys.empty()) return 0.f;
  if (time <= keys.front().x) return keys.front().y;
  if (time >= keys.back().x) return keys.back().y;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (time <= keys[i].x) {
      const glm::vec2 a = keys[i - 1], b = keys[i];
      const float span = b.x - a.x;
      return span > 0.f ? a.y + (b.y - a.y) * (time - a.x) / span : b.y;
    }
  }
  return keys.back().y;
}

namespace {

/// The signed gap from `from` to `to` in degrees, in (−180, 180].
float DeltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

/// A critically damped spring step (the usual game "smooth damp").
float SmoothDampValue(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * dt;
  const float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float result = target + (change + temp) * exp;
  // Never overshoot the target.
  if ((target - current > 0.f) == (result > target)) {
    result = target;
    velocity = dt > 0.f ? (result - target) / dt : 0.f;
  }
  return result;
}

}  // namespace

glm::vec3 SmoothDampAngles(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                           float deltaTime) {
  glm::vec3 out;
  for (int i = 0; i < 3; ++i) {
    const float goal = current[i] + DeltaAngle(current[i], target[i]);
    out[i] = SmoothDampValue(current[i], goal, velocity[i], smoothTime, deltaTime);
  }
  return out;
}

glm::vec2 SmoothDamp(const glm::vec2& current, const glm::vec2& target, glm::vec2& velocity, float smoothTime,
                     float deltaTime) {
  return {SmoothDampValue(current.x, target.x, velocity.x, smoothTime, deltaTime),
          SmoothDampValue(current.y, target.y, velocity.y, smoothTime, deltaTime)};
}

glm::vec3 LerpAngles(const glm::vec3& from, const glm::vec3& to, float t) {
  t = std::clamp(t, 0.f, 1.f);
  glm::vec3 out;
  for (int i = 0; i < 3; ++i) out[i] = from[i] + DeltaAngle(from[i], to[i]) * t;
  return out;
}
