#pragma once
#include <limits>

#include <glm/vec2.hpp>

/// Critically damped smoothing toward a target: the value eases in without overshooting, and a value
/// that would pass the target in one step lands on it with the rate set to zero. The rate is state
/// the caller keeps between calls (one per smoothed quantity, e.g. one per player state), so a
/// smoothing resumes where it left off. `smoothTime` (s) is roughly the time to reach the target;
/// `deltaTime` (s) is the step; `maxSpeed` (units/s) caps the rate.
struct SmoothDamp {
  static constexpr float kMinSmoothTime = 0.0001f;  // s, so a zero time still converges
  static constexpr float kNoMaxSpeed = std::numeric_limits<float>::infinity();

  static float Value(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                     float maxSpeed = kNoMaxSpeed);
  /// As `Value`, for an angle in degrees: takes the short way round (350 → 10 passes 0).
  static float Angle(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                     float maxSpeed = kNoMaxSpeed);
  /// As `Value`, for a 2D vector; the speed cap limits the length of the change.
  static glm::vec2 Vector(glm::vec2 current, glm::vec2 target, glm::vec2& currentVelocity, float smoothTime,
                          float deltaTime, float maxSpeed = kNoMaxSpeed);

  /// The signed shortest difference target − current in degrees, in (−180, 180].
  static float DeltaAngle(float current, float target);
  /// current moved toward target by at most `maxDelta`.
  static float MoveTowards(float current, float target, float maxDelta);
  /// Angle interpolation the short way round, fraction clamped to [0, 1].
  static float LerpAngle(float a, float b, float t);
};
