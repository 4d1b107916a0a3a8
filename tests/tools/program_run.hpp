#pragma once
// Runs a program through the shell as someone types it, for the tests of the programs' command lines.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tooltest {

struct ProgramRun {
  int code = -1;
  std::string out;  // stdout and stderr together
};

/// `command` run with the environment a headless program that renders through the GL driver needs
/// under the sanitizers: the driver's threads keep dynamic TLS that the leak checker's exit scan can
/// find half torn down and crash on; without the __tls_get_addr hook it leaves those blocks to glibc.
/// Leak checking stays on.
inline std::string WithHeadlessGlEnv(const std::string& command) {
  return "ASAN_OPTIONS=\"$ASAN_OPTIONS:intercept_tls_get_addr=0\" " + command;
}

inline ProgramRun RunProgram(const std::string& command) {
  ProgramRun run;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) run.out.append(buf, n);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

}  // namespace tooltest
