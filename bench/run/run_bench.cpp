// What a frame of a run costs, headless: a guest surfs from the main menu against a local
// tidelark-server on a fixed seed, obstacles passing harmlessly so the run lasts, and two minutes
// of the run (7200 frames at 1/60 s) are timed, with the offscreen 1280x720 render and with nothing
// drawn (the simulation alone). Each benchmark reports the median and the 99th percentile of its
// frame times in milliseconds and the process's peak resident memory in MiB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "bench/frame/app_frames.hpp"
#include "tests/game/net/server_process.hpp"

namespace {

constexpr int kFrames = 7200;  // two minutes of the run at 60 frames a second

nettest::ServerProcess* server = nullptr;

std::string RunScript() {
  const std::string login = "LobbyCanvas/Screens/LoginScreen/";
  return "wait_until screen LoginScreen 60s\n"
         "wait 300\n"
         "tap " + login + "StartPanel/Guest\n"
         "wait 150\n"
         "tap " + login + "NicknamePanel/NameField\n"
         "text Kai\n"
         "wait 5\n"
         "tap " + login + "NicknamePanel/Submit\n"
         "wait_until screen MainMenu 60s\n"
         "set tutorial_done 1\n"  // the frames of a run, not of the tutorial's frozen panels
         "wait 200\n"
         "tap LobbyCanvas/Screens/MainMenu/LowerPanel/SurfButton\n"
         "wait_until screen InGameUIScreen 60s\n"
         "set endless_life 1\n"
         "wait_until state SURF 30s\n";
}

void Run(benchmark::State& state, tl::RenderPath path) {
  benchframes::TimeFrames(state, "run", RunScript(), server->baseUrl(), path);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Register(const char* name, tl::RenderPath path, int id) {
  benchframes::Register(name, id, kFrames, [=](benchmark::State& s) { Run(s, path); });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  nettest::ServerProcess local;
  if (!local.running()) {
    std::fprintf(stderr, "run bench: the local tidelark-server did not start\n");
    return 1;
  }
  server = &local;
  // Simulation first: the peak memory of the rendered run includes the render's textures.
  Register("Run/simulation_only", tl::RenderPath::None, 1);
  Register("Run/gpu", tl::RenderPath::Gpu, 2);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
