/*
 * Keeps a registry of scene builders and carries out the loads and unloads between scenes.
 * Asynchronous requests only queue an entry with its AsyncOperation; ProcessPending later runs the
 * batch through DoLoad and DoUnload, the same synchronous steps that LoadScene and Shutdown use.
 * The persistent scene is held outside scenes_, so Single loads, lookups by name and the scene
 * count pass it by.
 */
#include "engine/core/scene_manager.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"

namespace tl {

void AsyncOperation::OnCompleted(std::function<void()> fn) {
  if (done_) {
    fn();
  } else {
    completed_.push_back(std::move(fn));
  }
}

void AsyncOperation::Finish() {
  // Set before the callbacks run, so one that registers another callback has it called at once.
  done_ = true;
  auto fns = std::move(completed_);
  completed_.clear();
  for (auto& fn : fns) fn();
}

SceneManager::SceneManager() : persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {
  // Set by hand, since this scene does not go through DoLoad.
  persistent_->loaded_ = true;
}

SceneManager::~SceneManager() { Shutdown(); }

void SceneManager::RegisterScene(const std::string& name, int buildIndex, Builder build) {
  // Drops entries that share either key, so each Find has at most one match. Registering B with
  // index 1 removes both an A with index 1 and a B with index 2.
  std::erase_if(registry_, [&](const Registration& r) { return r.name == name || r.buildIndex == buildIndex; });
  registry_.push_back({name, buildIndex, std::move(build)});
}

bool SceneManager::IsRegistered(const std::string& name) const { return Find(name) != nullptr; }

const SceneManager::Registration* SceneManager::Find(const std::string& name) const {
  for (auto& r : registry_) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

const SceneManager::Registration* SceneManager::Find(int buildIndex) const {
  for (auto& r : registry_) {
    if (r.buildIndex == buildIndex) return &r;
  }
  return nullptr;
}

Scene* SceneManager::DoLoad(const Registration& reg, LoadSceneMode mode) {
  if (mode == LoadSceneMode::Single) {
    while (!scenes_.empty()) DoUnload(scenes_.back().get());
  }
  scenes_.push_back(std::make_unique<Scene>(reg.name, reg.buildIndex));
  Scene* scene = scenes_.back().get();
  scene->loaded_ = true;
  if (!active_ || mode == LoadSceneMode::Single) active_ = scene;
  // Objects the builder creates go into the new scene, whatever scene is active.
  Scene* previous = active_;
  active_ = scene;
  if (reg.build) reg.build(*scene);
  // An additive load with A active goes A, new scene, A. With nothing active, the new scene was
  // made active before previous was read, so it stays active.
  active_ = mode == LoadSceneMode::Single ? scene : previous;
  sceneLoaded.Raise(scene, mode);
  return scene;
}

void SceneManager::DoUnload(Scene* scene) {
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [scene](auto& s) { return s.get() == scene; });
  if (it == scenes_.end()) return;
  // Out of scenes_ before the hooks run, so lookups made by them no longer find it. The local
  // owner keeps the emptied scene alive until the subscribers of sceneUnloaded have seen it.
  std::unique_ptr<Scene> owned = std::move(*it);
  scenes_.erase(it);
  owned->DestroyAll();
  // Falls back to the scene loaded longest ago, or to null when none is left.
  if (active_ == scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
  sceneUnloaded.Raise(owned.get());
}

Scene* SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
  const Registration* reg = Find(name);
  return reg ? DoLoad(*reg, mode) : nullptr;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  // An unknown name is reported now, by a null result, rather than through an operation.
  if (!Find(name)) return nullptr;
  pending_.push_back({true, name, mode, op});
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  const Registration* reg = Find(buildIndex);
  // The index is resolved to a name now; registering that index anew later does not redirect the
  // request.
  return reg ? LoadSceneAsync(reg->name, mode) : nullptr;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
  if (!GetSceneByName(name)) return nullptr;
  auto op = std::make_shared<AsyncOperation>();
  // The mode is not read for an unload; Additive just fills the field.
  pending_.push_back({false, name, LoadSceneMode::Additive, op});
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(int buildIndex) {
  Scene* s = GetSceneByBuildIndex(buildIndex);
  return s ? UnloadSceneAsync(s->name()) : nullptr;
}

void SceneManager::ProcessPending() {
  // Requests made by builders, hooks or callbacks during the batch go into pending_ and wait for
  // the next call.
  auto batch = std::move(pending_);
  pending_.clear();
  for (auto& p : batch) {
    if (p.load) {
      if (const Registration* reg = Find(p.name)) DoLoad(*reg, p.mode);
    } else if (Scene* s = GetSceneByName(p.name)) {
      DoUnload(s);
    }
    // Finishes even if the scene was not found, so a second unload queued for a scene already gone
    // still completes.
    p.op->Finish();
  }
}

bool SceneManager::SetActiveScene(Scene* scene) {
  if (!scene || !scene->isLoaded() || scene == persistent_.get()) return false;
  active_ = scene;
  return true;
}

Scene* SceneManager::GetSceneByName(const std::string& name) const {
  for (auto& s : scenes_) {
    // If the same scene was loaded twice additively, the older one is returned.
    if (s->name() == name) return s.get();
  }
  return nullptr;
}

Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) const {
  for (auto& s : scenes_) {
    if (s->buildIndex() == buildIndex) return s.get();
  }
  return nullptr;
}

int SceneManager::sceneCount() const { return static_cast<int>(scenes_.size()); }

Scene* SceneManager::GetSceneAt(int index) const {
  if (index < 0 || index >= sceneCount()) return nullptr;
  return scenes_[static_cast<std::size_t>(index)].get();
}

std::vector<Scene*> SceneManager::AllScenes() const {
  std::vector<Scene*> all{persistent_.get()};
  for (auto& s : scenes_) all.push_back(s.get());
  return all;
}

void SceneManager::FlushDestroyed() {
  for (Scene* s : AllScenes()) s->FlushDestroyed();
}

void SceneManager::Shutdown() {
  // Dropped requests do not finish, and their callbacks do not run.
  pending_.clear();
  while (!scenes_.empty()) DoUnload(scenes_.back().get());
  if (persistent_) persistent_->DestroyAll();
  // DestroyAll clears the flag, but the persistent scene itself stays in place.
  persistent_->loaded_ = true;
  active_ = nullptr;
}

}  // namespace tl
