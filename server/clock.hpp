#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tls {

/// Wall-clock time of the server in whole seconds since the Unix epoch. Tests use `ManualClock`.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t Now() const = 0;
};

class SystemClock final : public Clock {
 public:
  int64_t Now() const override {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

/// A clock that moves only when told to; safe to read from the server's threads.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t start) : now(start) {}
  int64_t Now() const override { return now.load(); }
  void Advance(int64_t seconds) { now += seconds; }
  void Set(int64_t seconds) { now = seconds; }

 private:
  std::atomic<int64_t> now;
};

}  // namespace tls
