#pragma once

#include <atomic>
#include <string>

namespace tl {

class AnalyticsSink;

/// The analytics facade. Events logged before the platform services report ready, or while no sink is
/// installed, are dropped without a message.
class Analytics {
 public:
  /// Logs one event with one string parameter, or drops it (see above). Main thread.
  static void LogEvent(const std::string& name, const std::string& paramName, const std::string& value);

  /// Called by the platform services once they have started (from any thread).
  static void SetReady(bool ready);
  static bool IsReady();

  /// Passed on to the installed sink (see AnalyticsSink). Main thread.
  static void SetUserId(const std::string& userId);
  static void SetSessionTimeout(double seconds);

  /// Installs the sink the events go to; nullptr removes it. Not owned.
  static void SetSink(AnalyticsSink* sink);

 private:
  friend class AnalyticsSink;
  static std::atomic<bool> ready;
  static std::atomic<AnalyticsSink*> sink;
};

}  // namespace tl
