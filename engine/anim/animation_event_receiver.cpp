/*
 * Keeps one handler per event name and runs the one whose name matches.
 */
#include "engine/anim/animation_event_receiver.hpp"

namespace tl {

bool AnimationEventReceiver::ReceiveAnimationEvent(const AnimationEvent& event) {
  auto it = handlers_.find(event.functionName);
  // An empty std::function counts as no handler, since calling one throws.
  if (it == handlers_.end() || !it->second) return false;
  const Handler run = it->second;  // the handler may register others
  run(event);
  return true;
}

void AnimationEventReceiver::OnAnimationEvent(std::string functionName, Handler handler) {
  handlers_[std::move(functionName)] = std::move(handler);
}

}  // namespace tl
