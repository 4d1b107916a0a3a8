/*
 * Opens an address by spawning the opener program and waiting for it on a detached thread, and
 * quits through a stored callback.
 */
#include "engine/platform/system_app_host.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/platform/log.hpp"

extern char** environ;

namespace tl {

SystemAppHost::SystemAppHost(std::function<void()> quitAction, std::string openerProgram)
    : quit(std::move(quitAction)), opener(std::move(openerProgram)) {}

bool SystemAppHost::OpenUrl(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Log::Warn("Refused to open an address that is not http, https or mailto");
    return false;
  }
  // Local copies, because argv needs writable character pointers.
  std::string program = opener;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so errno is not consulted.
  const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    Log::Warn("Cannot start ", opener, ": ", std::strerror(error));
    return false;
  }
  // The opener may stay until the browser closes; reap it off the main thread so no zombie is left.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait, so it is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

void SystemAppHost::Quit() {
  // Calling an empty std::function would throw.
  if (quit) quit();
}

}  // namespace tl
