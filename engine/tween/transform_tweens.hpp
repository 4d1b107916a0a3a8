#pragma once
#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/tween/tweens.hpp"

namespace tl {

class Transform;

/// Makes `handle` belong to `component`: `DOKill(component)` stops it and it dies quietly when the
/// component is destroyed. Shortcuts for other components (UI colours, fills) are a `Tweens::To`
/// over their getter and setter passed through this.
template <class Handle>
Handle& LinkToComponent(Handle& handle, Component* component) {
  return handle.SetTarget(component).SetLink(component->LifeToken());
}

// Transform shortcuts: each reads its start when it starts playing and ends at the given value
// (world or local space as named; rotations are Euler angles in degrees, turning the long way
// when asked to, so 360 is a full turn). All times in seconds.
Tween DOMove(Transform* transform, const glm::vec3& end, float seconds);
Tween DOLocalMove(Transform* transform, const glm::vec3& end, float seconds);
Tween DOScale(Transform* transform, const glm::vec3& end, float seconds);
Tween DOScale(Transform* transform, float end, float seconds);
Tween DORotate(Transform* transform, const glm::vec3& eulerDegrees, float seconds);
Tween DOLocalRotate(Transform* transform, const glm::vec3& eulerDegrees, float seconds);
/// Kicks the local scale by `punch` and lets it swing back.
Tween DOPunchScale(Transform* transform, const glm::vec3& punch, float seconds, int vibrato = 10,
                   float elasticity = 1.f);
/// Kicks the local position by `punch` and lets it swing back.
Tween DOPunchPosition(Transform* transform, const glm::vec3& punch, float seconds, int vibrato = 10,
                      float elasticity = 1.f);
/// Shakes the local position by up to `strength`, drawing from the engine's seeded random source.
Tween DOShakePosition(Transform* transform, float seconds, const glm::vec3& strength, int vibrato = 10,
                      float randomness = 90.f, bool fadeOut = true);

/// Kills the tweens linked to `component` (optionally completing them); returns how many. Safe when
/// no tween manager exists any more (during shutdown).
int DOKill(Component* component, bool complete = false);

}  // namespace tl
