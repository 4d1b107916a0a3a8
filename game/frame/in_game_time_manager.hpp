/*
 * Adds the scaled game seconds since a stored mark to a start date. Resetting moves only the mark,
 * so the reported time falls back to the start date.
 */
#pragma once
#include <chrono>

#include "engine/core/clock.hpp"

/// Measures game time (scaled: it stands still at time scale 0) from a start date.
class InGameTimeManager {
 public:
  using Clock = std::chrono::system_clock;
  using Span = std::chrono::duration<double>;
  static constexpr double TIME_RATIO = 60.0;

  explicit InGameTimeManager(Clock::time_point start) : startDate(start), startUnityTime(tl::Time::time()) {}

  void ResetTimer() { startUnityTime = tl::Time::time(); }
  Span TimeElapsed() const { return Span(static_cast<double>(tl::Time::time() - startUnityTime)); }
  // At the ratio of 60, 2 s of game time read as 120 s.
  Span TimeElapsedWithRatio() const { return TimeElapsed() * TIME_RATIO; }
  Clock::time_point InGameTime() const {
    return startDate + std::chrono::duration_cast<Clock::duration>(TimeElapsed());
  }

  Clock::time_point startDate;
  float startUnityTime;
};
