/*
 * Appends each event as one JSON line and groups events into numbered visits. The constructor
 * first recovers the visit number and last event time from the existing file, then opens it for
 * appending. LogEvent compares the clock with that time to choose between the current visit and a
 * new one. Without a file, events are dropped.
 */
#include "engine/services/json_lines_analytics_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/platform/log.hpp"
#include "engine/storage/file_io.hpp"

namespace tl {

JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(std::string path, Now now) : path_(std::move(path)), now_(std::move(now)) {
  ResumeFromFile();
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) file_ = ::fdopen(fd, "a");
  if (!file_) Log::Warn("Analytics cannot write ", path_, ": ", std::strerror(errno), "; events are dropped");
}

JsonLinesAnalyticsSink::~JsonLinesAnalyticsSink() {
  if (file_) std::fclose(file_);
}

void JsonLinesAnalyticsSink::ResumeFromFile() {
  const FileReadResult read = ReadFile(path_);
  if (!read.ok()) return;
  // The last well-formed line tells the visit and when it was last active; a torn or foreign line
  // (a crash mid-write) is skipped.
  std::string_view rest(read.bytes);
  // Walks backwards a line at a time. From "A\nB" it tries B, then keeps "A\n", whose newline the
  // next turn strips. If no line fits, the session stays 0.
  while (!rest.empty()) {
    if (rest.back() == '\n') rest.remove_suffix(1);
    const std::size_t newline = rest.rfind('\n');
    const std::string_view line = newline == std::string_view::npos ? rest : rest.substr(newline + 1);
    const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    if (record.is_object() && record.contains("session") && record["session"].is_number_integer() &&
        record.contains("time") && record["time"].is_number_integer()) {
      session_ = record["session"].get<long long>();
      lastEventMs_ = record["time"].get<long long>();
      return;
    }
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(0, newline + 1);
  }
}

void JsonLinesAnalyticsSink::LogEvent(const std::string& name, const std::string& paramName, const std::string& value) {
  if (!file_) return;
  const long long nowMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(now_().time_since_epoch()).count();
  // Session 0 means no visit yet, so the first event opens visit 1. With the default of 1,800,000
  // ms, a gap of exactly that stays in the visit and one more millisecond starts the next.
  if (session_ == 0 || static_cast<double>(nowMs - lastEventMs_) > timeoutSeconds_ * 1000.0) ++session_;
  lastEventMs_ = nowMs;
  nlohmann::ordered_json line = {{"time", nowMs}, {"session", session_}, {"user", user_},
                                 {"event", name}, {"param", paramName},  {"value", value}};
  // Invalid UTF-8 is replaced; the default handler would throw from dump.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
}

}  // namespace tl
