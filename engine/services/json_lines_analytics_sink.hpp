#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/platform/analytics_sink.hpp"

namespace tl {

/// Analytics kept on this machine: one JSON object a line appended to a file in the data folder,
/// {"time": ms since the epoch, "session": visit number, "user": id, "event", "param", "value"}.
/// A new visit starts after the session time-out without events (30 minutes unless set), and the
/// visit count carries on from the file's last line across runs. Main thread.
class JsonLinesAnalyticsSink : public AnalyticsSink {
 public:
  using Now = std::function<std::chrono::system_clock::time_point()>;
  static constexpr double kDefaultSessionTimeoutSeconds = 30 * 60;
  static constexpr const char* kFileName = "/analytics.jsonl";

  /// Appends to `path`; `now` gives the time (tests pass their own).
  explicit JsonLinesAnalyticsSink(std::string path, Now now = [] { return std::chrono::system_clock::now(); });
  ~JsonLinesAnalyticsSink() override;

  void LogEvent(const std::string& name, const std::string& paramName, const std::string& value) override;
  void SetUserId(const std::string& userId) override { user_ = userId; }
  void SetSessionTimeout(double seconds) override { timeoutSeconds_ = seconds; }

  long long session() const { return session_; }

 private:
  void ResumeFromFile();

  std::string path_;
  Now now_;
  std::FILE* file_ = nullptr;
  std::string user_;
  double timeoutSeconds_ = kDefaultSessionTimeoutSeconds;
  long long session_ = 0;
  long long lastEventMs_ = 0;
};

}  // namespace tl
