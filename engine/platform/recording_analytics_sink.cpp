/*
 * Registers itself with Analytics on construction, then appends each event it is handed to a list
 * in order of arrival.
 */
#include "engine/platform/recording_analytics_sink.hpp"

#include "engine/platform/analytics.hpp"

namespace tl {

RecordingAnalyticsSink::RecordingAnalyticsSink() { Analytics::SetSink(this); }

void RecordingAnalyticsSink::LogEvent(const std::string& name, const std::string& paramName,
                                      const std::string& value) {
  events.push_back({name, paramName, value});
}

}  // namespace tl
