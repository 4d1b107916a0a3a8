#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/scene.hpp"

namespace tl {

enum class LoadSceneMode { Single, Additive };

/// Progress of a scene load or unload; done in a later frame than the one that asked.
class AsyncOperation {
 public:
  bool isDone() const { return done_; }
  float progress() const { return done_ ? 1.f : 0.f; }
  /// Runs once when done (at once if it already is).
  void OnCompleted(std::function<void()> fn);

 private:
  friend class SceneManager;
  void Finish();
  bool done_ = false;
  std::vector<std::function<void()>> completed_;
};

/// Scenes by name and build index, and the loads and unloads between them. A scene is built by the
/// function it was registered with (usually instantiating a scene document).
class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;

  SceneManager();
  ~SceneManager();

  void RegisterScene(const std::string& name, int buildIndex, Builder build);
  bool IsRegistered(const std::string& name) const;

  /// Loads now (in this frame). For start-up and tests; game code uses the asynchronous form.
  Scene* LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                 LoadSceneMode mode = LoadSceneMode::Single);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);

  Scene* GetActiveScene() const { return active_; }
  bool SetActiveScene(Scene* scene);
  Scene* GetSceneByName(const std::string& name) const;
  Scene* GetSceneByBuildIndex(int buildIndex) const;
  /// Loaded scenes, not counting the one that holds objects kept across loads.
  int sceneCount() const;
  Scene* GetSceneAt(int index) const;
  /// The scene of objects kept across scene loads.
  Scene& persistentScene() { return *persistent_; }
  /// Every loaded scene including the persistent one, in load order (persistent first).
  std::vector<Scene*> AllScenes() const;

  /// Runs queued loads and unloads. Called by the engine at the start of each frame.
  void ProcessPending();
  /// Removes destroyed objects of every scene. Called by the engine at the end of each frame.
  void FlushDestroyed();
  /// Destroys every scene, the persistent one last.
  void Shutdown();

  Event<Scene*, LoadSceneMode> sceneLoaded;
  Event<Scene*> sceneUnloaded;

 private:
  struct Registration {
    std::string name;
    int buildIndex;
    Builder build;
  };
  struct Pending {
    bool load;
    std::string name;
    LoadSceneMode mode;
    std::shared_ptr<AsyncOperation> op;
  };
  const Registration* Find(const std::string& name) const;
  const Registration* Find(int buildIndex) const;
  Scene* DoLoad(const Registration& reg, LoadSceneMode mode);
  void DoUnload(Scene* scene);

  std::vector<Registration> registry_;
  std::unique_ptr<Scene> persistent_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<Pending> pending_;
  Scene* active_ = nullptr;
};

}  // namespace tl
