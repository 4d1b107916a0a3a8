/*
 * Registers itself with Log on construction and stores a copy of each line, which Contains
 * searches by text and minimum level.
 */
#include "engine/platform/recording_log_sink.hpp"

namespace tl {

RecordingLogSink::RecordingLogSink() { Log::SetSink(this); }

void RecordingLogSink::Write(LogLevel level, std::string_view message) {
  lines.push_back({level, std::string(message)});
}

bool RecordingLogSink::Contains(std::string_view text, LogLevel level) const {
  for (const Line& line : lines)
    if (line.level >= level && line.message.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace tl
