#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

/// A pose curve of the legacy controllers: keys (time, value) in time order, read linearly between
/// them and held flat beyond the ends; an empty curve reads 0.
struct LegacyCurve {
  std::vector<glm::vec2> keys;
  float Evaluate(float time) const;
};

/// Moves Euler angles (degrees) towards `target` the short way round, easing in about `smoothTime`
/// seconds; `velocity` (degrees/s) carries the motion from one step to the next.
glm::vec3 SmoothDampAngles(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                           float deltaTime);
/// The same for a plain value (a velocity damped towards a target).
glm::vec2 SmoothDamp(const glm::vec2& current, const glm::vec2& target, glm::vec2& velocity, float smoothTime,
                     float deltaTime);
/// Interpolates Euler angles the short way round, `t` clamped to 0..1.
glm::vec3 LerpAngles(const glm::vec3& from, const glm::vec3& to, float t);
