/*
 * Keeps named wall-clock timers by running systemctl and systemd-run as child processes. The
 * constructor asks for the manager's state once, and Arm and Disarm act only if that answer named
 * a running state. Both derive the unit from UnitName, so the same name leads back to the same
 * timer. Commands go through the Runner, by default RunProgram, which collects standard output and
 * the exit status.
 */
#include "engine/services/user_timers.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <utility>

#include "engine/platform/log.hpp"

extern char** environ;

namespace tl {

namespace {

constexpr std::size_t kMaxOutputBytes = 4096;  // a state word is all that is read back

/// The states in which the user manager runs units (degraded: one of them failed, timers still work).
bool ManagerRuns(const std::string& output) {
  // Only the first line counts: "degraded\n" is compared as "degraded", and output without a line
  // end is compared whole.
  const std::string state = output.substr(0, output.find_first_of("\r\n"));
  for (const char* ok : {"running", "degraded", "starting", "initializing"})
    if (state == ok) return true;
  return false;
}

}  // namespace

SystemdUserTimers::SystemdUserTimers(Runner run) : run_(std::move(run)) {
  std::string output;
  const int code = run_({"systemctl", "--user", "is-system-running"}, output);
  // "degraded" exits non-zero, so the state word decides; a missing systemctl prints nothing.
  available_ = code >= 0 && ManagerRuns(output);
}

std::string SystemdUserTimers::UnitName(const std::string& name) {
  std::string unit = name;
  for (char& c : unit) {
    // isalnum is undefined for negative values, which a plain char may hold. Different names can
    // share a unit: "a b" and "a_b" both give "a_b".
    const auto byte = static_cast<unsigned char>(c);
    if (!std::isalnum(byte) && c != '-' && c != '_' && c != '.') c = '_';
  }
  return unit;
}

std::string SystemdUserTimers::CalendarEvent(std::time_t when) {
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&when, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool SystemdUserTimers::Arm(const std::string& name, std::time_t when, const std::vector<std::string>& command) {
  if (!available_ || command.empty()) return false;
  // systemd-run refuses a unit name that is still in use, so the old timer has to go first.
  Disarm(name);
  const std::string unit = UnitName(name);
  std::vector<std::string> argv = {"systemd-run",  "--user", "--quiet", "--collect", "--unit=" + unit,
                                   "--on-calendar=" + CalendarEvent(when), "--timer-property=AccuracySec=1s", "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  std::string output;
  const int code = run_(argv, output);
  if (code != 0) Log::Warn("The user timer ", unit, " could not be set (systemd-run exited with ", code, ")");
  return code == 0;
}

void SystemdUserTimers::Disarm(const std::string& name) {
  if (!available_) return;
  std::string output;
  // Stopping a timer that is not there fails harmlessly.
  run_({"systemctl", "--user", "stop", "--quiet", UnitName(name) + ".timer"}, output);
}

int SystemdUserTimers::RunProgram(const std::vector<std::string>& argv, std::string& output) {
  output.clear();
  if (argv.empty()) return -1;
  int pipeFds[2];
  // Close-on-exec keeps both pipe ends out of the new program, except the copy that dup2 puts on
  // its standard output. The parent must close its own write end before reading, or read would
  // never report the end.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  // The pointers lead into `args`, which must stay unchanged until the spawn.
  for (std::string& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (error != 0) {
    ::close(pipeFds[0]);
    return -1;
  }
  std::array<char, 512> buf;
  for (ssize_t n; (n = ::read(pipeFds[0], buf.data(), buf.size())) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Output past the limit is read but dropped, so a talkative child never blocks on a full pipe.
    // The size is checked before appending, so the text can pass the limit by less than one
    // buffer.
    if (output.size() < kMaxOutputBytes) output.append(buf.data(), static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tl
