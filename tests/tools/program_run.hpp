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
