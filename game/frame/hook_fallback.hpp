#pragma once
// A stand-in for a service that is not in the scene yet: callers get one that does nothing, and the
// first call logs one warning naming what is missing.
#include "engine/platform/log.hpp"
#include "game/frame/game_manager.hpp"

/// Logs once, on the first `Note`, that `what` is missing.
class WarnOnce {
 public:
  explicit WarnOnce(const char* what, const char* who = "the run") : what_(what), who_(who) {}
  void Note() const {
    if (warned_) return;
    warned_ = true;
    tl::Log::Warn(who_, " has no ", what_, " yet; its calls to it do nothing");
  }

 private:
  const char* what_;
  const char* who_;
  mutable bool warned_ = false;
};

/// The service behind the hub's `hook`, or `fallback` while none is set.
template <class I, class Default>
I& HookOrFallback(ServiceHook<I> GameManager::*hook, Default& fallback) {
  if (GameManager* hub = GameManager::instance) {
    if (I* impl = (hub->*hook).Get()) return *impl;
  }
  return fallback;
}
