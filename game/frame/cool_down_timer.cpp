/*
 * Keeps one end time in unscaled seconds, which both StartCoolDown overloads set and
 * IsCoolDownComplete compares with the clock. The waiting is done by a routine on a component;
 * when none can be started, completion is reported at once.
 */
#include "game/frame/cool_down_timer.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/component.hpp"

bool CoolDownTimer::IsCoolDownComplete() const { return tl::Time::unscaledTime() > m_coolDownCompleteTime; }

void CoolDownTimer::StartCoolDown() {
  tl::Component* context = GlobalContext.Get();
  if (context) OnCompleteGlobalAction.Raise(false);
  m_coolDownCompleteTime = tl::Time::unscaledTime() + coolDownAmount;
  if (context && context->gameObject()->activeInHierarchy() && context->StartRoutine(NotifyWhenComplete())) return;
  OnCompleteGlobalAction.Raise(true);
}

void CoolDownTimer::StartCoolDown(tl::Component* context, std::function<void()> onComplete) {
  m_coolDownCompleteTime = tl::Time::unscaledTime() + coolDownAmount;
  if (context && context->gameObject()->activeInHierarchy() && context->StartRoutine(CallWhenComplete(onComplete))) {
    return;
  }
  if (onComplete) onComplete();
}

// The routines run on the hub's component, which owns this timer, so `this` outlives them.
tl::Routine CoolDownTimer::NotifyWhenComplete() {
  // The end time is read afresh at each check, so a second 0.5 s start at 0.3 s holds this wait
  // until 0.8 s.
  co_await tl::WaitUntil{[this] { return IsCoolDownComplete(); }};
  OnCompleteGlobalAction.Raise(true);
}

tl::Routine CoolDownTimer::CallWhenComplete(std::function<void()> onComplete) {
  co_await tl::WaitUntil{[this] { return IsCoolDownComplete(); }};
  if (onComplete) onComplete();
}
