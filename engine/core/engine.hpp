#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/main_thread_queue.hpp"
#include "engine/core/random.hpp"
#include "engine/core/routine_runner.hpp"
#include "engine/core/scene_manager.hpp"

namespace tl {

/// A layer that takes part in the frame (physics, tweens, rendering, audio...). Systems are called
/// in ascending `order` within each phase.
class System {
 public:
  virtual ~System() = default;
  virtual int order() const { return 0; }
  /// Start of the frame, after the main-thread queue and scene loads (input, HTTP polling).
  virtual void BeginFrame() {}
  /// After the FixedUpdate hooks of one fixed step (the physics step and its contact dispatch).
  virtual void FixedStep(float dt) {}
  /// After Update and the routines (tweens).
  virtual void AfterUpdate() {}
  /// After LateUpdate and the end-of-frame destruction (rendering).
  virtual void Render() {}
};

struct EngineConfig {
  bool manualClock = true;
  std::uint32_t randomSeed = 5489u;
};

/// The engine context: clock, random source, scenes, routines, main-thread queue, systems and the
/// services layers register. Constructing one makes it current; tests make their own.
class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* TryCurrent();

  Clock& clock() { return clock_; }
  RandomSource& random() { return random_; }
  SceneManager& scenes() { return *scenes_; }
  RoutineRunner& routines() { return *routines_; }
  MainThreadQueue& mainThread() { return mainThread_; }

  void AddSystem(System* system);
  void RemoveSystem(System* system);

  /// A service by type (the renderer, the asset system, the HTTP client...), or null.
  template <class T>
  T* Service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }
  template <class T>
  void SetService(T* service) {
    if (service) {
      services_[std::type_index(typeid(T))] = service;
    } else {
      services_.erase(std::type_index(typeid(T)));
    }
  }

  /// The engine-owned layer of type T (the physics world, the UI event system...), created on first
  /// use with `args`, registered as a service and, when it is a System, as a system. Destroyed after
  /// the scenes when the engine ends.
  template <class T, class... Args>
  T& EnsureModule(Args&&... args) {
    if (T* existing = Service<T>()) return *existing;
    auto module = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = module.get();
    modules_.push_back(module);
    SetService<T>(raw);
    if constexpr (std::is_base_of_v<System, T>) AddSystem(raw);
    return *raw;
  }

  /// Runs one frame. `realDelta` (s) drives a manual clock; a real clock measures on its own.
  void Tick(float realDelta = 1.f / 60.f);
  /// Runs `frames` frames of 1/60 s each (for tests).
  void TickFrames(int frames, float realDelta = 1.f / 60.f);
  /// Runs frames until `done` holds or `maxFrames` passed; returns whether it held.
  bool TickUntil(const std::function<bool()>& done, int maxFrames = 6000, float realDelta = 1.f / 60.f);

  /// Tells every live component the application paused or resumed.
  void SendApplicationPause(bool paused);
  /// Tells every live component the application quits, then asks the loop to end.
  void Quit();
  bool quitRequested() const { return quitRequested_; }
  int targetFrameRate = 60;

  /// Destroys every scene (OnDisable, OnDestroy) while the engine is still whole.
  void Shutdown();

 private:
  template <class Fn>
  void ForEachLiveComponent(Fn&& fn);

  Clock clock_;
  RandomSource random_;
  MainThreadQueue mainThread_;
  std::unique_ptr<RoutineRunner> routines_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<System*> systems_;
  std::unordered_map<std::type_index, void*> services_;
  std::vector<std::shared_ptr<void>> modules_;
  Engine* previous_ = nullptr;
  bool quitRequested_ = false;
  bool shutDown_ = false;
};

}  // namespace tl
