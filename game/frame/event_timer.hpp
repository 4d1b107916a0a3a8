#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"

/// Named real-time countdowns of one-second resolution (the one-time-password resend wait, the
/// maintenance end, mission, store and ranking timers). One persistent instance.
class EventTimer : public tl::Component {
 public:
  /// One countdown. Times are whole seconds of real time since the app started.
  struct EventDetails {
    std::int32_t ExpiryTime = 0;
    std::int32_t RemainingTimeValue = 0;
    std::function<void(int)> RemainingTime;    ///< told the seconds left at registration and each tick
    std::function<void()> TimeCompleteEvent;  ///< called once when the countdown ends
  };

  static inline EventTimer* instance = nullptr;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  /// Starts (or restarts, dropping the old callbacks) the countdown `key` of `seconds` and reports
  /// the seconds left at once.
  void RegisterForTimer(const std::string& key, float seconds, std::function<void(int)> remainingTime,
                        std::function<void()> timeComplete);
  /// Cancels a countdown without calling its callbacks; an unknown key does nothing.
  void RemoveEvent(const std::string& key);
  /// Replaces the callbacks of a running countdown without reporting; an unknown key does nothing.
  void UpdateEvents(const std::string& key, std::function<void(int)> remainingTime,
                    std::function<void()> timeComplete);
  /// The stored expiry (whole seconds since start), 0 for an unknown key.
  std::int32_t ExpiryTime(const std::string& key) const;
  /// The seconds left as last reported, 0 for an unknown key.
  std::int32_t RemainingTime(const std::string& key) const;

 private:
  /// One sweep of the table: reports the seconds left and completes at most one expired countdown.
  void Sweep(float now);
  EventDetails* Find(const std::string& key);
  const EventDetails* Find(const std::string& key) const;
  static float Now();

  std::vector<std::pair<std::string, EventDetails>> timerEvents;  // in registration order
  float _time = 0;  // real time of the last tick, s
  std::uint64_t tableVersion = 0;  // bumped when an entry is added or removed
};
