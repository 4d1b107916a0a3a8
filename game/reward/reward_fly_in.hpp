#pragma once
#include <glm/vec3.hpp>

/// Starts the reward fly-in: coins (or, with `cans`, energy cans) fly from `from` to `to` (world
/// positions, as a UI element's transform gives them). Sends the overlay its message and shows it;
/// warns once and does nothing when the overlay or the navigator is missing.
void PlayRewardFlyIn(const glm::vec3& from, const glm::vec3& to, bool cans);
