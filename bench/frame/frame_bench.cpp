// What a frame of the game costs, headless: the main menu after a guest login against a local
// tidelark-server, and the lobby with no server (its connection popup), on each render path; and
// the same main menu with nothing drawn (the simulation alone). Each benchmark reports the median
// and the 99th percentile of its frame times in milliseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/frame/app_frames.hpp"
#include "tests/game/net/server_process.hpp"

namespace {

constexpr int kFrames = 300;         // timed frames per benchmark
constexpr int kSettleFrames = 120;   // frames after the screen is reached, before timing starts

nettest::ServerProcess* server = nullptr;

const std::string kLogin = "LobbyCanvas/Screens/LoginScreen/";

std::string MainMenuScript() {
  return "wait_until screen LoginScreen 60s\n"
         "wait 300\n"
         "tap " + kLogin + "StartPanel/Guest\n"
         "wait 150\n"
         "tap " + kLogin + "NicknamePanel/NameField\n"
         "text Kai\n"
         "wait 5\n"
         "tap " + kLogin + "NicknamePanel/Submit\n"
         "wait_until screen MainMenu 60s\n"
         "wait " + std::to_string(kSettleFrames) + "\n";
}

std::string OfflineLobbyScript() {
  return "wait_until popup open 30s\n"
         "wait " + std::to_string(kSettleFrames) + "\n";
}

enum class Screen { MainMenu, OfflineLobby };

void Frame(benchmark::State& state, Screen screen, tl::RenderPath path) {
  benchframes::TimeFrames(state, "frame", screen == Screen::MainMenu ? MainMenuScript() : OfflineLobbyScript(),
                          screen == Screen::MainMenu ? server->baseUrl() : "http://127.0.0.1:9/", path);
}

void Register(const char* name, Screen screen, tl::RenderPath path, int id) {
  benchframes::Register(name, id, kFrames, [=](benchmark::State& s) { Frame(s, screen, path); });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  nettest::ServerProcess local;
  if (!local.running()) {
    std::fprintf(stderr, "frame bench: the local tidelark-server did not start\n");
    return 1;
  }
  server = &local;
  Register("MainMenu/gpu", Screen::MainMenu, tl::RenderPath::Gpu, 1);
  Register("MainMenu/software", Screen::MainMenu, tl::RenderPath::Software, 2);
  Register("MainMenu/simulation_only", Screen::MainMenu, tl::RenderPath::None, 3);
  Register("OfflineLobby/gpu", Screen::OfflineLobby, tl::RenderPath::Gpu, 4);
  Register("OfflineLobby/software", Screen::OfflineLobby, tl::RenderPath::Software, 5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
