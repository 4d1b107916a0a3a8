#pragma once
#include <functional>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"

namespace tl {
class Component;
}

/// The shared guard against double taps: after any custom control fires, every control is blocked
/// for `coolDownAmount` seconds of unscaled time.
class CoolDownTimer {
 public:
  static constexpr float kDefaultCoolDownSeconds = 0.5f;  // s, shared by every control

  float coolDownAmount = kDefaultCoolDownSeconds;  ///< s
  float m_coolDownCompleteTime = 0;                 ///< unscaled time (s) at which the cool-down ends
  /// Told false when a cool-down starts and true when it ends.
  tl::Event<bool> OnCompleteGlobalAction;
  /// Runs the waiting routine; the run hub sets itself here when it is created.
  tl::Ref<tl::Component> GlobalContext;

  /// True once the unscaled time is past the end of the last cool-down (strictly).
  bool IsCoolDownComplete() const;
  /// Starts a cool-down; a start while one runs moves its end.
  void StartCoolDown();
  /// Starts a cool-down and calls `onComplete` on `context` once it is complete (at once when the
  /// context cannot run a routine).
  void StartCoolDown(tl::Component* context, std::function<void()> onComplete);

 private:
  tl::Routine NotifyWhenComplete();
  tl::Routine CallWhenComplete(std::function<void()> onComplete);
};
