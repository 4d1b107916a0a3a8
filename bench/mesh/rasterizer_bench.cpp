// What the character's rasteriser costs for one picture: a smooth-shaded closed body of 5,880
// triangles (about half facing the camera) in a box of 127 x 384 px, the size of the lobby's
// surfer, drawn nearest first as the skinned mesh renderer draws it.
//   tl_rasterizer_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/mesh/triangle_rasterizer.hpp"

namespace {

constexpr int kRings = 49, kSegments = 60;  // 2 x 49 x 60 = 5,880 triangles
constexpr int kWidth = 127, kHeight = 384;  // px

std::vector<tl::TriangleRasterizer::Triangle> Body() {
  const float pi = std::acos(-1.f);
  auto at = [&](int ring, int segment) {
    const float theta = pi * ring / kRings, phi = 2 * pi * segment / kSegments;
    return glm::vec3{kWidth * 0.5f * (1 + std::sin(theta) * std::cos(phi)), kHeight * 0.5f * (1 - std::cos(theta)),
                     std::sin(theta) * std::sin(phi)};
  };
  auto shade = [](const glm::vec3& p) {
    const float light = std::clamp(0.4f + 0.6f * (1.f - p.z) * 0.5f, 0.f, 1.f);
    return tl::Color{0.9f * light, 0.6f * light, 0.4f * light, 1.f};
  };
  std::vector<tl::TriangleRasterizer::Triangle> out;
  auto add = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area >= 0.f) return;  // facing away
    out.push_back({{a, b, c}, {shade(a), shade(b), shade(c)}, {}, nullptr});
  };
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      const glm::vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s), d = at(r + 1, s + 1);
      add(a, b, c);
      add(b, d, c);
    }
  }
  // Nearest first.
  std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
    return x.screen[0].z + x.screen[1].z + x.screen[2].z < y.screen[0].z + y.screen[1].z + y.screen[2].z;
  });
  return out;
}

// Bands side by side as the game draws (`one_thread` 0), or every triangle in turn on this thread
// alone (1), which on a busy machine shows the drawing's own cost without the helpers' waits.
void Picture(benchmark::State& state) {
  const bool oneThread = state.range(0) != 0;
  tl::TriangleRasterizer rasterizer;
  const std::vector<tl::TriangleRasterizer::Triangle> triangles = Body();
  std::vector<const tl::TriangleRasterizer::Triangle*> ordered;
  for (const auto& t : triangles) ordered.push_back(&t);
  for (auto _ : state) {
    rasterizer.Begin(0, 0, kWidth, kHeight);
    if (oneThread) {
      for (const auto& t : triangles) rasterizer.Draw(t.screen, t.colour, t.uv, t.texture);
    } else {
      rasterizer.DrawAll(ordered);
    }
    benchmark::DoNotOptimize(rasterizer.Resolve().data());
  }
  state.counters["triangles"] = static_cast<double>(triangles.size());
}

}  // namespace

BENCHMARK(Picture)->ArgName("one_thread")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
