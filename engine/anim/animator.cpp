/*
 * Ties an AnimatorState to a game object: the state asks back here for clips by name and hands
 * back the events it passes. Between OnEnable and OnDisable the object is registered with the
 * AnimatorSystem. Tick updates the state first, which can run handlers, and only then samples into
 * the binding.
 */
#include "engine/anim/animator.hpp"

#include "engine/anim/animation_event_receiver.hpp"
#include "engine/anim/animator_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace tl {

Animator::Animator() {
  // Clips are looked up at each request, so one may be added after the controller that names it.
  state_.SetClipLookup([this](const std::string& name) -> const AnimationClip* {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second.get();
  });
  state_.onEvent = [this](const AnimationEvent& event, int) { Dispatch(event); };
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  state_.SetController(std::move(controller));
}

void Animator::AddClip(std::shared_ptr<const AnimationClip> clip) {
  // The key is read before the assignment empties `clip`, because std::move alone is only a cast.
  if (clip) clips_[clip->name()] = std::move(clip);
}

void Animator::OnEnable() {
  Engine& engine = Engine::Current();
  engine.EnsureModule<AnimatorSystem>(engine).Register(this);
}

void Animator::OnDisable() {
  if (auto* system = Engine::Current().Service<AnimatorSystem>()) system->Unregister(this);
  if (!keepAnimatorStateOnDisable) state_.Reset();
}

void Animator::OnDestroy() {
  if (auto* system = Engine::Current().Service<AnimatorSystem>()) system->Unregister(this);
}

void Animator::Tick(float dt) {
  state_.Update(dt * speed);
  // An event handler may have destroyed or disabled this animator; sampling then waits.
  if (binding_ && isActiveAndEnabled() && !IsDestroying()) state_.Sample(*binding_);
}

void Animator::Dispatch(const AnimationEvent& event) {
  if (!gameObject()) return;
  // A snapshot: a handler may add components.
  for (AnimationEventReceiver* receiver : gameObject()->GetComponents<AnimationEventReceiver>()) {
    receiver->ReceiveAnimationEvent(event);
  }
}

}  // namespace tl
