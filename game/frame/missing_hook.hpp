#pragma once
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/log.hpp"

/// Logs one warning, the first time the game needs it, for a service hook that nothing has set, so a
/// subsystem that never registered itself shows in the log instead of failing silently.
inline void WarnMissingHook(std::string_view hook) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> warned;
  {
    std::lock_guard lock(mutex);
    if (!warned.emplace(hook).second) return;
  }
  tl::Log::Warn("The service hook ", hook, " is not set; nothing provides it yet");
}

/// Runs `hook` with `args` when it is set; otherwise warns once that `name` is missing.
template <class F, class... Args>
void CallHook(const F& hook, std::string_view name, Args&&... args) {
  if (hook) {
    hook(std::forward<Args>(args)...);
  } else {
    WarnMissingHook(name);
  }
}
