#pragma once

#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

namespace tl {

enum class LogLevel { Info, Warn, Error };

/// Receives every log line after redaction. Installed with Log::SetSink; uninstalls itself when destroyed.
class LogSink {
 public:
  virtual ~LogSink();
  /// Called on the logging thread, under the log's lock: keep it short and do not log from it.
  virtual void Write(LogLevel level, std::string_view message) = 0;
};

/// The engine's diagnostic log: one line per call to stderr and to the installed sink. Secrets (session
/// tokens, API keys, passwords, one-time passwords) are redacted before anything is written.
/// Safe to call from any thread.
class Log {
 public:
  /// Each argument is streamed in turn: Log::Info("WinCount ", winCount).
  template <class... Args>
  static void Info(const Args&... args) { Write(LogLevel::Info, Concat(args...)); }
  template <class... Args>
  static void Warn(const Args&... args) { Write(LogLevel::Warn, Concat(args...)); }
  template <class... Args>
  static void Error(const Args&... args) { Write(LogLevel::Error, Concat(args...)); }

  static void Write(LogLevel level, std::string_view message);

  /// Installs the sink that receives lines besides stderr; nullptr removes it. Not owned.
  static void SetSink(LogSink* sink);

  /// The text with secrets replaced by "<redacted>": values of secret keys (token, Authorization,
  /// otp, password, x-api-key and keys ending in "token" or "password") in key=value, key: value and
  /// JSON forms, 4 to 8 digit codes after the word "otp", and any run of 32 or more token characters.
  static std::string Redact(std::string_view text);

 private:
  template <class... Args>
  static std::string Concat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
  }

  friend class LogSink;
  static std::mutex& Mutex();
  static LogSink* sink;
};

}  // namespace tl
