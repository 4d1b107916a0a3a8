#pragma once
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/anim/animation_clip.hpp"

namespace tl {

/// Mixed into a component that answers animation events: it registers a function per event name,
/// and the `Animator` on the same object calls it when a clip passes an event of that name.
class AnimationEventReceiver {
 public:
  using Handler = std::function<void(const AnimationEvent&)>;
  virtual ~AnimationEventReceiver() = default;

  /// Calls the handler registered for the event's function name; false when there is none.
  bool ReceiveAnimationEvent(const AnimationEvent& event);

 protected:
  /// Registers (or replaces) what an event named `functionName` calls.
  void OnAnimationEvent(std::string functionName, Handler handler);

 private:
  std::unordered_map<std::string, Handler> handlers_;
};

}  // namespace tl
