#pragma once
// The real tidelark-server binary as a child process, for tests and the load benchmark that must
// kill it, restart it on the same data folder or watch it refuse to start.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tls::test {

/// One server process; `args` follow the binary's path. Its stderr goes to `log` (appended), so a
/// chatty server never blocks on a pipe nobody reads. Stopped with SIGTERM when destroyed.
class ServerChild {
 public:
  ServerChild(const std::string& binary, const std::vector<std::string>& args, const std::filesystem::path& log) {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      if (std::FILE* f = std::fopen(log.c_str(), "a")) dup2(fileno(f), STDERR_FILENO);
      std::vector<std::string> all = {binary};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    output = fdopen(out[0], "r");
    char line[160] = {};
    // The server prints its address once it listens; one that fails exits and closes the pipe.
    if (output && std::fgets(line, sizeof line, output)) std::sscanf(line, "listening on 127.0.0.1:%d", &port);
  }
  ~ServerChild() { Stop(SIGTERM); }
  ServerChild(const ServerChild&) = delete;
  ServerChild& operator=(const ServerChild&) = delete;

  /// The port it listens on; 0 when it did not start.
  int Port() const { return port; }

  /// Sends `signal` (SIGKILL ends it as a crash does) and waits; the wait status.
  int Stop(int signal) {
    if (pid > 0) kill(pid, signal);
    return Wait();
  }
  /// Waits for the process to end by itself; the wait status.
  int Wait() {
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    pid = -1;
    if (output) std::fclose(output);
    output = nullptr;
    return status;
  }

 private:
  pid_t pid = -1;
  std::FILE* output = nullptr;
  int port = 0;
};

}  // namespace tls::test
