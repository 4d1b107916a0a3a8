// A warm particle system must not allocate per frame. This program counts every allocation, so it
// stands apart from the other render tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/sdl_renderer.hpp"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Every form that pairs with these, or memory from one would be freed by another's allocator
// (Mesa's GL compiler allocates with the nothrow and array forms).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tl {
namespace {

TEST(ParticleAllocation, AWarmSystemSimulatesAndDrawsWithoutAllocating) {
  Engine engine;
  engine.scenes().RegisterScene("Lobby", 0, nullptr);
  engine.scenes().LoadScene("Lobby");
  engine.Tick();
  SdlRendererDef small;
  small.width = 160, small.height = 90;  // px: the software rasteriser stays quick under the sanitizers
  auto sdl = SdlRenderer::Create(small);
  ASSERT_TRUE(sdl);
  NullRenderer null;
  auto* camera = CreateGameObject("Camera")->AddComponent<Camera>();
  camera->transform()->SetPosition({0, 0, -10});
  auto* ps = CreateGameObject("Wind")->AddComponent<ParticleSystem>();
  ps->main.maxParticles = 3000;
  ps->main.startLifetime = {1, 2};
  ps->main.startSpeed = {2, 4};
  ps->main.gravityModifier = 0.1f;
  ps->main.simulationSpace = ParticleSimulationSpace::World;
  ps->emission.rateOverTime = 1500;
  ps->emission.bursts = {{0.5f, 50, 80, 4, 0.2f, 0.5f}};
  ps->shape = {ParticleShapeType::Box, 1.f, {10.f, 4.f}, 0.f, 30.f};
  ps->colorOverLifetime.keys = {{0.f, Color::Clear()}, {0.2f, Color::White()}, {1.f, Color::Clear()}};
  ps->sizeOverLifetime.keys = {{0.f, 0.5f}, {1.f, 1.f}};
  ps->renderMode = ParticleRenderMode::Stretched;
  ps->Play();

  for (Renderer* renderer : {static_cast<Renderer*>(sdl.get()), static_cast<Renderer*>(&null)}) {
    const DrawContext context{*renderer, *camera, camera->worldToScreenMatrix()};
    auto frame = [&] {
      ps->Simulate(1.f / 60.f);
      renderer->BeginFrame(Color::Black());
      ps->Draw(context);
      renderer->EndFrame();
    };
    for (int i = 0; i < 150; ++i) frame();  // warm: the pool full, every buffer at its size
    ASSERT_GT(ps->particleCount(), 1000);
    const long before = allocations.load();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(allocations.load() - before, 0);
  }
  engine.Shutdown();
}

}  // namespace
}  // namespace tl
