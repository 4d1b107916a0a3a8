/*
 * Keeps itself registered with the engine from construction to destruction, and hands the manager
 * both delta times after each update.
 */
#include "engine/tween/tween_system.hpp"

namespace tl {

TweenSystem::TweenSystem(Engine& engine) : engine_(engine) {
  engine_.AddSystem(this);
  engine_.SetService<TweenSystem>(this);
}

TweenSystem::~TweenSystem() {
  engine_.RemoveSystem(this);
  // Another instance may have become the service since, and it is left in place.
  if (engine_.Service<TweenSystem>() == this) engine_.SetService<TweenSystem>(nullptr);
}

void TweenSystem::AfterUpdate() {
  const Clock& clock = engine_.clock();
  manager_.Update(clock.deltaTime(), clock.unscaledDeltaTime());
}

}  // namespace tl
