#pragma once
// Times frames of the real game, headless: the app is started on a script that leads to the
// screen under test, then each timed iteration is one frame. Reports the median and the 99th
// percentile of the frame times in milliseconds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace benchframes {

/// Runs the game on `script` against `api` on the render path `path` until the script has ended,
/// then times one frame per iteration of `state`.
inline void TimeFrames(benchmark::State& state, const std::string& name, const std::string& script,
                       const std::string& api, tl::RenderPath path) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       ("tl-" + name + "-bench-" + std::to_string(::getpid()) + "-" + std::to_string(state.range(0)));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "script") << script;

  tl::AppOptions options;
  options.headless = true;
  options.seed = 11;
  options.renderPath = path;
  options.dataDir = (dir / "game").string();
  options.resourcesDir = TL_DEFAULT_RESOURCES;
  options.contentDir = TL_DEFAULT_CONTENT;
  options.scriptPath = (dir / "script").string();
  options.apiBaseUrl = api;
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
  ms.reserve(static_cast<std::size_t>(state.max_iterations));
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

/// Registers a benchmark of `frames` timed frames, in milliseconds of manual time.
template <class Fn>
void Register(const char* name, int id, int frames, Fn fn) {
  benchmark::RegisterBenchmark(name, [fn](benchmark::State& s) { fn(s); })
      ->Arg(id)
      ->Iterations(frames)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace benchframes
