/*
 * Keeps named countdowns in a list and sweeps it about once per real second, reporting the seconds
 * left and completing expired entries. Callbacks run inside the sweep and may register or remove
 * countdowns, which can move the list's storage, so the version counter tells the sweep when its
 * index no longer holds. Times count from the start of the app, and an expiry is cut to whole
 * seconds when stored.
 */
#include "game/frame/event_timer.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/singleton.hpp"
#include "engine/prefab/component_registry.hpp"

TL_REGISTER_COMPONENT(EventTimer);

namespace {
constexpr float kTickSeconds = 1.f;  // s between two sweeps
}

float EventTimer::Now() { return static_cast<float>(tl::Time::realtimeSinceStartup()); }

void EventTimer::Awake() { tl::ClaimPersistentSingleton(instance, this); }

void EventTimer::OnDestroy() { tl::ReleaseSingleton(instance, this); }

void EventTimer::Update() {
  const float now = Now();
  if (now <= _time + kTickSeconds) return;
  // Takes the current time instead of adding one second, so a long stall is followed by one sweep
  // and not by a burst of them.
  _time = now;
  Sweep(now);
}

void EventTimer::Sweep(float now) {
  const std::uint64_t version = tableVersion;
  // Index-based: a callback may add or remove entries, which ends the sweep (the rest wait a tick).
  for (std::size_t i = 0; i < timerEvents.size() && version == tableVersion; ++i) {
    EventDetails& entry = timerEvents[i].second;
    // A countdown of 5 s registered at 10.6 is stored as 15 (15.6 cut), so the first sweep later
    // than 15.0 completes it.
    if (static_cast<float>(entry.ExpiryTime) < now) {
      entry.RemainingTimeValue = 0;
      // Moved out first because the erase destroys the entry; `entry` must not be used after it.
      std::function<void()> complete = std::move(entry.TimeCompleteEvent);
      // Removed before the callback, so a completion that registers its key again keeps it.
      timerEvents.erase(timerEvents.begin() + static_cast<std::ptrdiff_t>(i));
      ++tableVersion;
      if (complete) complete();
      return;  // at most one countdown completes per tick
    }
    // Cut towards zero: at 12.3 an expiry of 15 is reported as 2.
    entry.RemainingTimeValue = static_cast<std::int32_t>(static_cast<float>(entry.ExpiryTime) - now);
    if (entry.RemainingTime) {
      std::function<void(int)> report = entry.RemainingTime;  // the callback may replace itself
      report(entry.RemainingTimeValue);
    }
  }
}

void EventTimer::RegisterForTimer(const std::string& key, float seconds, std::function<void(int)> remainingTime,
                                  std::function<void()> timeComplete) {
  const float now = Now();
  const auto expiry = static_cast<std::int32_t>(now + seconds);
  EventDetails* entry = Find(key);
  if (!entry) {
    timerEvents.emplace_back(key, EventDetails{});
    ++tableVersion;
    entry = &timerEvents.back().second;
  }
  // Restarting a known key reuses its entry and leaves the version alone, so a sweep that is
  // calling back carries on.
  entry->ExpiryTime = expiry;
  entry->RemainingTime = std::move(remainingTime);
  entry->TimeCompleteEvent = std::move(timeComplete);
  entry->RemainingTimeValue = static_cast<std::int32_t>(static_cast<float>(expiry) - now);
  if (entry->RemainingTime) {
    // A copy is called because the callback may remove this entry or grow the list, and either can
    // leave `entry` dangling.
    std::function<void(int)> report = entry->RemainingTime;
    report(entry->RemainingTimeValue);
  }
}

void EventTimer::RemoveEvent(const std::string& key) {
  auto it = std::find_if(timerEvents.begin(), timerEvents.end(), [&](const auto& e) { return e.first == key; });
  if (it == timerEvents.end()) return;
  timerEvents.erase(it);
  ++tableVersion;
}

void EventTimer::UpdateEvents(const std::string& key, std::function<void(int)> remainingTime,
                              std::function<void()> timeComplete) {
  if (EventDetails* entry = Find(key)) {
    entry->RemainingTime = std::move(remainingTime);
    entry->TimeCompleteEvent = std::move(timeComplete);
  }
}

std::int32_t EventTimer::ExpiryTime(const std::string& key) const {
  const EventDetails* entry = Find(key);
  return entry ? entry->ExpiryTime : 0;
}

std::int32_t EventTimer::RemainingTime(const std::string& key) const {
  const EventDetails* entry = Find(key);
  return entry ? entry->RemainingTimeValue : 0;
}

EventTimer::EventDetails* EventTimer::Find(const std::string& key) {
  for (auto& [k, details] : timerEvents) {
    if (k == key) return &details;
  }
  return nullptr;
}

const EventTimer::EventDetails* EventTimer::Find(const std::string& key) const {
  return const_cast<EventTimer*>(this)->Find(key);
}
