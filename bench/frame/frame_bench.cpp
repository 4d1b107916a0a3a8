// What a frame of the game costs, headless: the main menu after a guest login against a local
// tidelark-server, and the lobby with no server (its connection popup), on each render path; and
// the same main menu with nothing drawn (the simulation alone). Each benchmark reports the median
// and the 99th percentile of its frame times in milliseconds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "tests/game/net/server_process.hpp"

namespace {

namespace fs = std::filesystem;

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
  const fs::path dir = fs::temp_directory_path() / ("tl-frame-bench-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(state.range(0)));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "script") << (screen == Screen::MainMenu ? MainMenuScript() : OfflineLobbyScript());

  tl::AppOptions options;
  options.headless = true;
  options.seed = 11;
  options.renderPath = path;
  options.dataDir = (dir / "game").string();
  options.resourcesDir = TL_DEFAULT_RESOURCES;
  options.contentDir = TL_DEFAULT_CONTENT;
  options.scriptPath = (dir / "script").string();
  options.apiBaseUrl = screen == Screen::MainMenu ? server->baseUrl() : "http://127.0.0.1:9/";
  auto app = std::make_unique<tl::App>(options);
  int code = app->Start();
  if (code != 0) {
    state.SkipWithError("the game did not start");
    return;
  }
  while (!app->scriptFinished()) {
    if (!app->Step(code)) {
      state.SkipWithError("the game stopped before the screen was reached");
      return;
    }
  }

  std::vector<double> ms;
  ms.reserve(kFrames);
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const bool running = app->Step(code);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    state.SetIterationTime(took.count());
    ms.push_back(took.count() * 1e3);
    if (!running) {
      state.SkipWithError("the game stopped while timed");
      break;
    }
  }
  app.reset();
  fs::remove_all(dir);
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void Register(const char* name, Screen screen, tl::RenderPath path, int id) {
  benchmark::RegisterBenchmark(name, [=](benchmark::State& s) { Frame(s, screen, path); })
      ->Arg(id)
      ->Iterations(kFrames)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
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
