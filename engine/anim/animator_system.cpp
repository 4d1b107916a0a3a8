/*
 * Ticks the registered animators from AfterUpdate with the engine clock's delta time. Register
 * drops null and duplicates, so an animator gets at most one Tick per pass.
 */
#include "engine/anim/animator_system.hpp"

#include <algorithm>

#include "engine/anim/animator.hpp"

namespace tl {

AnimatorSystem::AnimatorSystem(Engine& engine) : engine_(engine) {
  engine_.AddSystem(this);
  engine_.SetService<AnimatorSystem>(this);
}

AnimatorSystem::~AnimatorSystem() {
  engine_.RemoveSystem(this);
  // The service slot is cleared only while it still points here, so another system set there since
  // keeps its place.
  if (engine_.Service<AnimatorSystem>() == this) engine_.SetService<AnimatorSystem>(nullptr);
}

void AnimatorSystem::Register(Animator* animator) {
  if (!animator) return;
  for (const auto& a : animators_) {
    if (a.Get() == animator) return;
  }
  animators_.emplace_back(animator);
}

void AnimatorSystem::Unregister(Animator* animator) {
  std::erase_if(animators_, [animator](const Ref<Animator>& a) { return !a || a.Get() == animator; });
}

void AnimatorSystem::AfterUpdate() {
  const float dt = engine_.clock().deltaTime();
  // A snapshot: event handlers may enable, disable or destroy animators.
  const std::vector<Ref<Animator>> animators = animators_;
  for (const Ref<Animator>& a : animators) {
    Animator* animator = a.Get();
    // Tested at its own turn, since the handlers of an animator ticked earlier may have disabled
    // or destroyed this one.
    if (animator && animator->isActiveAndEnabled() && !animator->IsDestroying()) animator->Tick(dt);
  }
  std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
}

}  // namespace tl
