/*
 * Runs the server binary as a child process and collects what it writes. The constructor forks,
 * sends the child's stdout into a pipe and its stderr into a file in the temporary data folder,
 * and reads the port from the first stdout line before the drain thread takes over the pipe.
 * Running reaps the child, keeps its exit code and clears pid; Wait, Stdout and the destructor go
 * through it to learn whether the process has ended.
 */
#include "tests/server/server_binary.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace tls::test {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);

// Reads one line from `fd` within `limit`; empty when none came.
std::string ReadLine(int fd, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::string line;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // Poll gets at least 1 ms, as the time left can round down to 0 or below; a timeout or an
    // interrupted poll goes back to the deadline check.
    if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    char c = 0;
    // Byte by byte, so nothing after the newline leaves the pipe: the drain thread reads on from
    // there.
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  // A line cut off by the end of the pipe or by the deadline is dropped, so the caller gets a
  // whole line or nothing.
  return {};
}

}  // namespace

ServerBinary::ServerBinary(const std::vector<std::string>& flags, bool defaults) {
  char pattern[] = "/tmp/tls-binary-XXXXXX";
  dataDir = ::mkdtemp(pattern);
  std::vector<std::string> args{TLS_SERVER_BINARY};
  if (defaults) {
    args.insert(args.end(), {"--listen", "127.0.0.1:0", "--data-dir", dataDir.string(), "--api-key", kBinaryApiKey});
  }
  args.insert(args.end(), flags.begin(), flags.end());
  const std::string errPath = (dataDir / "stderr.log").string();

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  const std::string line = ReadLine(out[0], kStartLimit);
  std::sscanf(line.c_str(), "listening on %*[^:]:%d", &port);
  drain = std::thread([fd = out[0], first = line, path = (dataDir / "stdout.log").string()] {
    std::ofstream rest(path);
    if (!first.empty()) rest << first << '\n' << std::flush;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) rest.write(buffer, n).flush();
    ::close(fd);
  });
}

ServerBinary::~ServerBinary() {
  if (Running()) {
    ::kill(pid, SIGTERM);
    if (Wait(std::chrono::seconds(10)) < 0 && Running()) {
      ::kill(pid, SIGKILL);
      Wait(std::chrono::seconds(10));
    }
  }
  if (drain.joinable()) drain.join();
  std::error_code ignored;
  std::filesystem::remove_all(dataDir, ignored);
}

bool ServerBinary::Running() {
  if (pid <= 0) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == 0) return true;
  if (r == pid) exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // waitpid hands out a child's status once; with pid cleared, later calls neither ask again nor
  // signal a number the system may have reused.
  pid = -1;
  return false;
}

int ServerBinary::Wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exitCode;
}

std::string ServerBinary::Stdout() {
  // The drain thread ends only with the pipe, so joining it while the server runs would block;
  // once joined, the file is complete.
  if (!Running() && drain.joinable()) drain.join();
  std::ifstream in(dataDir / "stdout.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ServerBinary::Stderr() const {
  std::ifstream in(dataDir / "stderr.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long ServerBinary::ResidentKiB() const {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace tls::test
