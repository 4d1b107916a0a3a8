#pragma once
// The real tidelark-server as a child process, for the tests and benchmarks that attack it over the
// network the way an outside client would.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tls::test {

inline constexpr const char* kBinaryApiKey = "binary-key";

/// One tidelark-server process with a throw-away data folder, ended (SIGTERM) and cleaned up when
/// destroyed. Its stdout is read up to the "listening on" line; its stderr goes to a file.
class ServerBinary {
 public:
  /// Starts the binary with `flags`; unless `defaults` is false, `--listen 127.0.0.1:0`, the data
  /// folder and the API key come first.
  explicit ServerBinary(const std::vector<std::string>& flags = {}, bool defaults = true);
  ~ServerBinary();
  ServerBinary(const ServerBinary&) = delete;
  ServerBinary& operator=(const ServerBinary&) = delete;

  /// The port it printed in its "listening on" line; 0 when it never printed one.
  int Port() const { return port; }
  const std::filesystem::path& DataDir() const { return dataDir; }
  /// Waits up to `limit` for the process to end; its exit code, or -1 when it is still running or
  /// was ended by a signal.
  int Wait(std::chrono::milliseconds limit);
  bool Running();
  /// What the server wrote to stderr so far.
  std::string Stderr() const;
  /// What the server wrote to stdout; call once it has ended (Wait).
  std::string Stdout();
  /// Resident memory of the process in KiB (VmRSS); 0 when it cannot be read.
  long ResidentKiB() const;

 private:
  std::filesystem::path dataDir;
  pid_t pid = -1;
  int port = 0;
  int exitCode = -1;
  std::thread drain;  // copies stdout to a file so the server never blocks on a full pipe
};

/// Lifts this process's open-file limit to its hard limit, for tests that open many sockets.
void RaiseOpenFileLimit();

}  // namespace tls::test
