/*
 * Keeps a component's hooks in step with its object's active state and its own enabled flag.
 * RefreshLiveState compares the wanted state with `live_` and fires the hooks for the difference,
 * while RunStart adds the one-time Start once the component is live. Routines are passed to the
 * current engine with this component as their owner.
 */
#include "engine/core/component.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace tl {

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const { return gameObject_->name(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(const std::string& t) const { return gameObject_->CompareTag(t); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  RefreshLiveState();
}

void Component::RefreshLiveState() {
  if (!gameObject_) return;
  const bool objectActive = gameObject_->activeInHierarchy() && !destroying_;
  if (objectActive && !awoken_) {
    // Set before the hook, so a nested refresh from inside Awake cannot run it twice.
    awoken_ = true;
    Awake();
  }
  // Everything is read again because Awake may have disabled the component or deactivated its
  // object; OnEnable is then skipped.
  const bool shouldBeLive = objectActive && enabled_ && !destroying_ && gameObject_->activeInHierarchy();
  if (shouldBeLive && !live_) {
    live_ = true;
    NoteLiveChanged();
    OnEnable();
  } else if (!shouldBeLive && live_) {
    live_ = false;
    NoteLiveChanged();
    OnDisable();
  }
}

void Component::RunStart() {
  if (started_ || !live_) return;
  started_ = true;
  Start();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // `enabled_` is not checked: a disabled component on an active object can still start a routine.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroying_) return {};
  Engine* engine = Engine::TryCurrent();
  if (!engine) return {};
  return engine->routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
  if (Engine* engine = Engine::TryCurrent()) engine->routines().Stop(handle);
  handle = {};
}

void Component::StopAllRoutines() {
  if (Engine* engine = Engine::TryCurrent()) engine->routines().StopAll(this);
}

}  // namespace tl
