/*
 * Moves numbers, angles and vectors toward a target in steps. Value and Vector share one spring
 * formula and update the caller's rate, which must be passed back on the next call. Angle and
 * LerpAngle first turn the target into a shortest signed difference through DeltaAngle.
 * MoveTowards is a plain linear step and keeps no state.
 */
#include "game/player/smooth_damp.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace {
// The exponential decay e^(−ωt) by its cubic approximation, as the usual critically damped spring.
float Decay(float x) { return 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x); }
}  // namespace

float SmoothDamp::Value(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
  smoothTime = std::max(kMinSmoothTime, smoothTime);
  const float omega = 2.f / smoothTime;
  const float decay = Decay(omega * deltaTime);
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the gap is what caps the speed. With no maximum the limit is infinite and the gap
  // stays whole.
  const float change = std::clamp(current - target, -maxChange, maxChange);
  const float originalTo = target;
  target = current - change;
  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  // From 0 to 10 at rate 0, with smoothTime 1 and deltaTime 0.5, omega is 2 and decay about 0.368,
  // so the output is 10 − 20 × 0.368 ≈ 2.63 and the rate about 7.37.
  float output = target + (change + temp) * decay;
  if ((originalTo - current > 0.f) == (output > originalTo)) {
    output = originalTo;
    currentVelocity = deltaTime > 0.f ? (output - originalTo) / deltaTime : 0.f;
  }
  return output;
}

float SmoothDamp::Angle(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
  // The target is moved next to current, so 350 → 10 aims at 370 and the result may leave 0 to
  // 360.
  return Value(current, current + DeltaAngle(current, target), currentVelocity, smoothTime, deltaTime, maxSpeed);
}

glm::vec2 SmoothDamp::Vector(glm::vec2 current, glm::vec2 target, glm::vec2& currentVelocity, float smoothTime,
                             float deltaTime, float maxSpeed) {
  smoothTime = std::max(kMinSmoothTime, smoothTime);
  const float omega = 2.f / smoothTime;
  const float decay = Decay(omega * deltaTime);
  glm::vec2 change = current - target;
  const glm::vec2 originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  const float length = glm::length(change);
  if (length > maxChange && length > 0.f) change *= maxChange / length;
  target = current - change;
  const glm::vec2 temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  glm::vec2 output = target + (change + temp) * decay;
  // A positive dot product means the output lies beyond the target along the direction of travel.
  if (glm::dot(originalTo - current, output - originalTo) > 0.f) {
    output = originalTo;
    currentVelocity = glm::vec2(0.f);
  }
  return output;
}

float SmoothDamp::DeltaAngle(float current, float target) {
  // fmod keeps the sign of its input: 350 → 10 gives −340, then 20; 10 → 350 gives 340, then −20.
  float delta = std::fmod(target - current, 360.f);
  if (delta < 0.f) delta += 360.f;
  if (delta > 180.f) delta -= 360.f;
  return delta;
}

float SmoothDamp::MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float SmoothDamp::LerpAngle(float a, float b, float t) {
  return a + DeltaAngle(a, b) * std::clamp(t, 0.f, 1.f);
}
