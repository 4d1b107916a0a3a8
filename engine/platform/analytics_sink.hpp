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
};

}  // namespace tl
