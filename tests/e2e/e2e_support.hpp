#pragma once
// Runs the real tidelark binary for the end-to-end tests: headless (or under an X display), on a
// script, against a server address, with a data folder of its own.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace e2e {

struct GameRun {
  int code = -1;
  std::string output;
};

/// Writes `script` to dir/name.script, runs the game on it with `dataDir` and `api`, keeps its
/// output in dir/name.log and returns its exit code and output.
inline GameRun RunGame(const std::filesystem::path& dir, const std::string& name, const std::string& script,
                       const std::string& api, const std::filesystem::path& dataDir, const std::string& display = "") {
  const std::filesystem::path path = dir / (name + ".script");
  std::ofstream(path) << script;
  const std::string mode = display.empty() ? " --headless" : "";
  // The X and GL client libraries keep allocations to the end; their leaks are not the game's.
  const std::string env = display.empty() ? "" : "DISPLAY=" + display + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
  const std::string command = env + std::string(TL_TIDELARK_BINARY) + mode + " --seed 11 --data-dir " +
                              dataDir.string() + " --api " + api + " --script " + path.string() + " 2>&1";
  GameRun run;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) run.output.append(buf, n);
    int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ofstream(dir / (name + ".log")) << run.output;
  return run;
}

}  // namespace e2e

namespace e2e {

inline const std::string kScreens = "LobbyCanvas/Screens/";

/// The script lines that take a first start in as a guest called `nickname`, up to the main menu.
inline std::string GuestToMainMenu(const std::string& nickname) {
  const std::string login = kScreens + "LoginScreen/";
  return "wait_until screen LoginScreen 60s\n"
         "wait 300\n"
         "tap " + login + "StartPanel/Guest\n"
         "wait 150\n"
         "tap " + login + "NicknamePanel/NameField\n"
         "text " + nickname + "\n"
         "wait 5\n"
         "tap " + login + "NicknamePanel/Submit\n"
         "wait_until screen MainMenu 60s\n";
}

}  // namespace e2e
