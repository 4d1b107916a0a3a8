#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/log.hpp"

namespace tl {

/// Keeps every (redacted) log line it receives, for tests. Installs itself as the log sink while it lives.
class RecordingLogSink : public LogSink {
 public:
  struct Line {
    LogLevel level;
    std::string message;
  };

  RecordingLogSink();
  RecordingLogSink(const RecordingLogSink&) = delete;
  RecordingLogSink& operator=(const RecordingLogSink&) = delete;

  void Write(LogLevel level, std::string_view message) override;

  /// True when some line of at least `level` contains `text`.
  bool Contains(std::string_view text, LogLevel level = LogLevel::Info) const;

  std::vector<Line> lines;
};

}  // namespace tl
