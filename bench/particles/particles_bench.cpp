// Frame cost of 5,000 live particles: simulated, and simulated and drawn headless, with the null
// renderer, SDL's software renderer on an offscreen surface, and SDL's OpenGL renderer on the
// offscreen video driver (the game's headless path). Each frame is timed on its own, so the median and
// the 99th percentile are reported beside the mean.
//   tl_particles_bench --benchmark_min_time=3
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/sdl_renderer.hpp"

namespace {

constexpr int kParticles = 5000;
constexpr float kFrame = 1.f / 60.f;  // s
// 240 frames are 4 s, and the longest lifetime set below is 3.5 s.
constexpr int kWarmFrames = 240;      // past the longest lifetime, so the count is steady

enum class Backend { None, Null, SdlSoftware, SdlOpenGl };

// A soft round dot, as the game's particle images are.
tl::Sprite SoftDot(tl::Renderer& renderer) {
  constexpr int kSide = 64;
  // Every byte starts at 255, so the image is plain white and only the alpha is written per pixel.
  std::vector<std::uint8_t> rgba(kSide * kSide * 4, 255);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Distance of the pixel's middle from the image's middle, as a share of the radius. Pixel
      // (32, 32) gives about 0.022 and an alpha of 249; the corner (0, 0) gives about 1.39, which
      // the clamp turns into 0.
      const float d = std::hypot(x + 0.5f - kSide / 2.f, y + 0.5f - kSide / 2.f) / (kSide / 2.f);
      rgba[(y * kSide + x) * 4 + 3] = static_cast<std::uint8_t>(255 * std::clamp(1.f - d, 0.f, 1.f));
    }
  }
  const tl::TextureResult t = renderer.CreateTexture(kSide, kSide, rgba);
  return tl::Sprite::FromTexture(t.texture, {kSide, kSide});
}

std::unique_ptr<tl::Renderer> MakeRenderer(Backend backend, std::string& error) {
  switch (backend) {
    case Backend::None:
    // None needs a renderer too, because the sprite and the draw context are built from one; the
    // two cases differ only in whether a frame draws.
    case Backend::Null: return std::make_unique<tl::NullRenderer>();
    case Backend::SdlSoftware: return tl::SdlRenderer::Create({}, &error);
    case Backend::SdlOpenGl: {
      // SDL picks its video driver when video starts, so the name has to be in the environment
      // before the renderer is created.
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
      tl::SdlRendererDef def;
      def.target = tl::SdlRendererDef::Target::Window;
      // With vsync on, presenting could wait for the display, and that wait would be counted as
      // frame cost.
      def.vsync = false;
      return tl::SdlRenderer::Create(def, &error);
    }
  }
  return nullptr;
}

// Builds a scene with one camera and one emitter, runs it untimed until the particle count is
// steady, then times each frame by hand. A renderer that cannot be created skips the benchmark
// with its error text.
void Frames(benchmark::State& state, Backend backend) {
  std::string error;
  std::unique_ptr<tl::Renderer> renderer = MakeRenderer(backend, error);
  if (!renderer) {
    state.SkipWithError(("no renderer: " + error).c_str());
    return;
  }
  // Declared after the renderer and so destroyed before it, which keeps the renderer alive for as
  // long as the engine's objects exist.
  tl::Engine engine;
  engine.scenes().RegisterScene("Bench", 0, nullptr);
  engine.scenes().LoadScene("Bench");
  engine.Tick();
  auto* camera = tl::CreateGameObject("Camera")->AddComponent<tl::Camera>();
  camera->transform()->SetPosition({0, 0, -10});
  auto* ps = tl::CreateGameObject("Spray")->AddComponent<tl::ParticleSystem>();
  ps->main.maxParticles = kParticles;
  ps->main.startLifetime = {2.5f, 3.5f};
  ps->main.startSpeed = {1, 3};
  ps->main.startSize = {0.06f, 0.16f};
  ps->main.startColor = {tl::Color{1, 1, 1, 0.6f}, tl::Color{0.8f, 0.9f, 1, 0.9f}};
  ps->main.gravityModifier = 0.05f;
  ps->main.simulationSpace = tl::ParticleSimulationSpace::World;
  // 10,000 particles a second living about 3 s would come to some 30,000, so the cap of 5,000 is
  // what sets the live count.
  ps->emission.rateOverTime = 2 * kParticles;  // more than the pool holds: it stays full
  ps->shape = {tl::ParticleShapeType::Box, 1.f, {14.f, 8.f}, 90.f, 360.f};
  ps->colorOverLifetime.keys = {{0.f, tl::Color::Clear()}, {0.1f, tl::Color::White()}, {1.f, tl::Color::Clear()}};
  ps->sizeOverLifetime.keys = {{0.f, 0.5f}, {1.f, 1.5f}};
  ps->sprite = SoftDot(*renderer);
  ps->Play();
  // The matrix is taken once for all frames, which holds because nothing here moves the camera
  // after this point. A moving camera would need a new context each frame.
  const tl::DrawContext context{*renderer, *camera, camera->worldToScreenMatrix()};
  auto frame = [&] {
    ps->Simulate(kFrame);
    // Leaves before BeginFrame, so this case times the simulation alone.
    if (backend == Backend::None) return;
    renderer->BeginFrame(tl::Color::Black());
    ps->Draw(context);
    renderer->EndFrame();
  };
  for (int i = 0; i < kWarmFrames; ++i) frame();

  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Reports the measured time as the iteration's time; this counts only because the
    // registrations below ask for manual time.
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000);
  }
  std::sort(ms.begin(), ms.end());
  // Picks a sorted sample by its share of the count: with 150 frames, 0.5 reads index 75 and 0.99
  // reads index 148. The upper bound keeps the index inside the list, and an empty list gives 0.
  auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
  state.counters["particles"] = ps->particleCount();
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  engine.Shutdown();
}

void BM_Simulate(benchmark::State& state) { Frames(state, Backend::None); }
void BM_SimulateAndDraw_Null(benchmark::State& state) { Frames(state, Backend::Null); }
void BM_SimulateAndDraw_SdlSoftware(benchmark::State& state) { Frames(state, Backend::SdlSoftware); }
void BM_SimulateAndDraw_SdlOpenGl(benchmark::State& state) { Frames(state, Backend::SdlOpenGl); }

}  // namespace

BENCHMARK(BM_Simulate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulateAndDraw_Null)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulateAndDraw_SdlSoftware)->UseManualTime()->Unit(benchmark::kMillisecond);
// The driver name and render hint that this case sets stay in force for the rest of the process;
// it is registered after the others.
BENCHMARK(BM_SimulateAndDraw_SdlOpenGl)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
