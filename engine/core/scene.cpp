/*
 * Owns the game objects of one scene and tears them down. Objects and components due for
 * destruction wait in the pending lists until FlushDestroyed runs their hooks and frees them.
 * DestroyNow handles a whole hierarchy and serves both that flush and DestroyAll. Hooks can
 * re-enter the scene, so the lists are swapped out or searched afresh around them.
 */
#include "engine/core/scene.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace tl {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() { DestroyAll(); }

GameObject* Scene::CreateGameObject(std::string name) {
  objects_.push_back(std::make_unique<GameObject>(std::move(name), this));
  GameObject* go = objects_.back().get();
  go->RefreshHierarchy();
  return go;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  for (auto& o : objects_) {
    if (!o->transform()->parent()) roots.push_back(o.get());
  }
  return roots;
}

std::vector<GameObject*> Scene::AllObjects() const {
  std::vector<GameObject*> all;
  all.reserve(objects_.size());
  for (auto& o : objects_) all.push_back(o.get());
  return all;
}

// Only the owning pointers change hands, so the addresses of the objects, and the raw pointers to
// them, stay valid.
void Scene::MoveHierarchyTo(GameObject* root, Scene& target) {
  std::vector<GameObject*> all;
  root->CollectHierarchy(all, true);
  for (GameObject* g : all) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [g](auto& p) { return p.get() == g; });
    if (it == objects_.end()) continue;
    target.objects_.push_back(std::move(*it));
    objects_.erase(it);
    g->scene_ = &target;
  }
  Component::NoteLiveChanged();  // the scenes' scan order changed
  // Pending entries must follow their objects: a flush here would no longer find a moved object in
  // objects_ and would skip it for good.
  for (auto it = pendingObjects_.begin(); it != pendingObjects_.end();) {
    if ((*it)->scene_ == &target) {
      target.pendingObjects_.push_back(*it);
      it = pendingObjects_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = pendingComponents_.begin(); it != pendingComponents_.end();) {
    if ((*it)->gameObject()->scene_ == &target) {
      target.pendingComponents_.push_back(*it);
      it = pendingComponents_.erase(it);
    } else {
      ++it;
    }
  }
}

void Scene::DestroyNow(GameObject* object) {
  std::vector<GameObject*> all;
  object->CollectHierarchy(all, true);
  // The whole hierarchy is marked before the first hook runs, so code called from a hook can
  // already tell that these objects are going.
  for (GameObject* g : all) g->destroying_ = true;
  // Disable children before parents have gone, then the destroy hooks, deepest first.
  for (GameObject* g : all) {
    g->activeInHierarchy_ = false;
    if (Engine* engine = Engine::TryCurrent()) {
      for (auto& c : g->components_) engine->routines().StopAll(c.get());
    }
    for (auto& c : g->components_) {
      if (c->live_) {
        // Cleared before the hook, so OnDisable runs once even if the hook leads back here.
        c->live_ = false;
        Component::NoteLiveChanged();
        c->OnDisable();
      }
    }
  }
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    for (auto& c : (*it)->components_) {
      // A component that never awoke gets no OnDestroy.
      if (c->awoken_) c->OnDestroy();
    }
  }
  // The parent outlives this hierarchy and would otherwise keep a pointer to a freed child.
  object->transform()->DetachFromParent();
  for (GameObject* g : all) {
    auto found = std::find_if(objects_.begin(), objects_.end(), [g](auto& p) { return p.get() == g; });
    if (found != objects_.end()) {
      // Taken out of the list first, then freed at the end of this block, once its links to
      // relatives that may already be gone are cut.
      std::unique_ptr<GameObject> doomed = std::move(*found);
      objects_.erase(found);
      doomed->transform()->children_.clear();
      doomed->transform()->parent_ = nullptr;
      Transform::NoteHierarchyChanged();
    }
  }
}

void Scene::FlushDestroyed() {
  // A destroy hook may ask for more destruction; keep going until nothing is left.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    // Swapped out so that requests made by hooks land in a fresh list, which the outer loop picks
    // up. Components go before objects, because a queued component may belong to an object freed
    // in the second half.
    std::vector<Component*> comps;
    comps.swap(pendingComponents_);
    for (Component* c : comps) {
      GameObject* owner = c->gameObject();
      if (owner->destroying_) continue;  // goes with its object below
      if (c->live_) {
        c->live_ = false;
        Component::NoteLiveChanged();
        c->OnDisable();
      }
      if (Engine* engine = Engine::TryCurrent()) engine->routines().StopAll(c);
      if (c->awoken_) c->OnDestroy();
      auto& list = owner->components_;
      list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
    }
    std::vector<GameObject*> objs;
    objs.swap(pendingObjects_);
    for (GameObject* g : objs) {
      // Compares addresses without following them: if a parent and its child are both queued,
      // freeing the parent has already freed the child.
      bool stillHere = std::any_of(objects_.begin(), objects_.end(), [g](auto& p) { return p.get() == g; });
      if (stillHere) DestroyNow(g);
    }
  }
}

void Scene::DestroyAll() {
  pendingComponents_.clear();
  pendingObjects_.clear();
  // Repeats because a hook may create new objects during the teardown.
  while (!objects_.empty()) {
    auto roots = GetRootGameObjects();
    // Objects remain but none is a root, so they are dropped without hooks.
    if (roots.empty()) {
      objects_.clear();
      break;
    }
    for (GameObject* root : roots) DestroyNow(root);
  }
  loaded_ = false;
}

}  // namespace tl
