#pragma once

#include <string>
#include <vector>

#include "engine/platform/analytics_sink.hpp"

namespace tl {

/// One logged analytics event.
struct AnalyticsEvent {
  std::string name;
  std::string paramName;
  std::string value;
  bool operator==(const AnalyticsEvent&) const = default;
};

/// Keeps every event it receives, for tests. Installs itself as the analytics sink while it lives.
class RecordingAnalyticsSink : public AnalyticsSink {
 public:
  RecordingAnalyticsSink();
  RecordingAnalyticsSink(const RecordingAnalyticsSink&) = delete;
  RecordingAnalyticsSink& operator=(const RecordingAnalyticsSink&) = delete;

  void LogEvent(const std::string& name, const std::string& paramName, const std::string& value) override;

  std::vector<AnalyticsEvent> events;
};

}  // namespace tl
