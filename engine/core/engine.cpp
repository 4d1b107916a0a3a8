/*
 * Drives the frame loop and keeps track of which engine is current. Tick makes its engine current,
 * then runs the phases in a fixed order: clock, posted work, pending scene changes, start, fixed
 * steps, update, routines, late update, destruction, rendering. Component hooks go through
 * ForEachLiveComponent, which calls them from a snapshot. At the end the scenes go before the
 * modules, so hooks run by Shutdown can still use engine-owned layers.
 */
#include "engine/core/engine.hpp"

#include <algorithm>
#include <cassert>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

namespace tl {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine(EngineConfig config)
    : clock_(config.manualClock),
      random_(config.randomSeed),
      routines_(std::make_unique<RoutineRunner>()),
      previous_(g_current) {
  // Set before the scene manager is built, so code run by its constructor can already find this
  // engine.
  g_current = this;
  scenes_ = std::make_unique<SceneManager>();
}

Engine::~Engine() {
  Shutdown();
  g_current = this;  // modules may still reach the engine while they end
  // Cleared before the modules are freed, because a module may be a system and its pointer here
  // would dangle.
  systems_.clear();
  while (!modules_.empty()) modules_.pop_back();  // newest first
  scenes_.reset();
  routines_.reset();
  g_current = previous_;
}

Engine& Engine::Current() {
  assert(g_current && "no engine is running: construct a tl::Engine first");
  return *g_current;
}

Engine* Engine::TryCurrent() { return g_current; }

void Engine::AddSystem(System* system) {
  if (std::find(systems_.begin(), systems_.end(), system) != systems_.end()) return;
  systems_.push_back(system);
  // Equal orders keep their registration order: adding 5, 0, 5 gives 0, then the two 5s as added.
  std::stable_sort(systems_.begin(), systems_.end(), [](System* a, System* b) { return a->order() < b->order(); });
}

void Engine::RemoveSystem(System* system) { std::erase(systems_, system); }

template <class Fn>
void Engine::ForEachLiveComponent(Fn&& fn) {
  // Collected first because a hook may grow the lists being walked; a component added by a hook
  // waits for the next pass.
  std::vector<Component*> live;
  for (Scene* scene : scenes_->AllScenes()) {
    for (GameObject* go : scene->AllObjects()) {
      if (!go->activeInHierarchy() || go->IsDestroying()) continue;
      for (auto& c : go->components()) {
        if (c->isActiveAndEnabled() && !c->IsDestroying()) live.push_back(c.get());
      }
    }
  }
  for (Component* c : live) {
    // A hook earlier in this pass may have disabled or destroyed it.
    if (c->isActiveAndEnabled() && !c->IsDestroying()) fn(c);
  }
}

void Engine::Tick(float realDelta) {
  Engine* outer = g_current;
  g_current = this;
  clock_.BeginFrame(realDelta);
  mainThread_.Drain();
  scenes_->ProcessPending();
  auto systems = systems_;
  for (System* s : systems) s->BeginFrame();

  ForEachLiveComponent([](Component* c) { c->RunStart(); });

  const int steps = clock_.TakeFixedSteps();
  for (int i = 0; i < steps; ++i) {
    clock_.SetInFixedStep(true);
    // Advanced before the hooks, so FixedUpdate sees the time of its own step.
    clock_.AdvanceFixedTime();
    ForEachLiveComponent([](Component* c) { c->FixedUpdate(); });
    for (System* s : systems_) s->FixedStep(clock_.fixedDeltaTime);
    clock_.SetInFixedStep(false);
  }

  ForEachLiveComponent([](Component* c) {
    if (!c->started()) return;  // added during this frame: starts next frame
    c->Update();
  });
  routines_->Tick(clock_.frameCount());
  for (System* s : systems_) s->AfterUpdate();
  ForEachLiveComponent([](Component* c) {
    if (c->started()) c->LateUpdate();
  });
  scenes_->FlushDestroyed();
  for (System* s : systems_) s->Render();
  g_current = outer ? outer : this;
}

void Engine::TickFrames(int frames, float realDelta) {
  for (int i = 0; i < frames; ++i) Tick(realDelta);
}

bool Engine::TickUntil(const std::function<bool()>& done, int maxFrames, float realDelta) {
  // The condition is tested before each frame and once after the last, so maxFrames 0 only tests
  // it.
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Tick(realDelta);
  }
  return done();
}

void Engine::SendApplicationPause(bool paused) {
  ForEachLiveComponent([paused](Component* c) { c->OnApplicationPause(paused); });
}

void Engine::Quit() {
  if (quitRequested_) return;
  // Set before the hooks, so a hook that calls Quit again returns at once.
  quitRequested_ = true;
  ForEachLiveComponent([](Component* c) { c->OnApplicationQuit(); });
}

void Engine::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  Engine* outer = g_current;
  g_current = this;
  scenes_->Shutdown();
  g_current = outer;
}

}  // namespace tl
