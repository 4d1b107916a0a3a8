#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace tl {

/// Work finished on other threads posts a closure here; the frame loop runs them on the main thread
/// at the start of the next frame, in posting order.
class MainThreadQueue {
 public:
  /// Thread-safe.
  void Post(std::function<void()> work);
  /// Runs everything posted so far (work posted while draining waits for the next drain).
  void Drain();
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace tl
