#pragma once

#include <string>

namespace tl {

/// Where analytics events go once the platform services are ready. Installed with Analytics::SetSink;
/// uninstalls itself when destroyed.
class AnalyticsSink {
 public:
  virtual ~AnalyticsSink();
  /// One event with one string parameter; called on the main thread.
  virtual void LogEvent(const std::string& name, const std::string& paramName, const std::string& value) = 0;
  /// Who the following events are about.
  virtual void SetUserId(const std::string& userId) {}
  /// Seconds without events after which the next event starts a new visit.
  virtual void SetSessionTimeout(double seconds) {}
};

}  // namespace tl
