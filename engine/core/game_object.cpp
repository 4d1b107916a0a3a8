/*
 * Keeps an object's components, active state and place in the hierarchy consistent.
 * RefreshHierarchy computes the cached active flag from the parent downwards and passes changes on
 * to the components; SetActive relies on it, while Attach refreshes just the new component.
 * Destroy only marks and queues, leaving the removal to the scene at the end of the frame.
 */
#include "engine/core/game_object.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"

namespace tl {

GameObject::GameObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene) {
  // The transform takes slot 0 of the component list, the slot ReplaceTransform overwrites.
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

Component* GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->gameObject_ = this;
  components_.push_back(std::move(component));
  // Comes last because Awake and OnEnable may run here and need the owner pointer and the list
  // entry in place.
  c->RefreshLiveState();
  return c;
}

Transform* GameObject::ReplaceTransform(std::unique_ptr<Transform> replacement) {
  Transform* old = transform_;
  Transform* t = replacement.get();
  t->gameObject_ = this;
  t->CopyPlacementFrom(*old);
  t->parent_ = old->parent_;
  if (t->parent_) {
    // Takes over the old transform's position in the parent's list, so sibling order is kept.
    std::replace(t->parent_->children_.begin(), t->parent_->children_.end(), old, t);
  }
  t->children_ = std::move(old->children_);
  for (Transform* c : t->children_) c->parent_ = t;
  Transform::NoteHierarchyChanged();
  // The lifecycle flags carry over, so the replacement continues where the old transform stood
  // instead of beginning as a new component.
  t->awoken_ = old->awoken_;
  t->live_ = old->live_;
  t->started_ = old->started_;
  // This deletes the old transform, so everything needed from it must be taken before this line;
  // raw pointers to it end here.
  components_[0] = std::move(replacement);
  transform_ = t;
  return t;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Under an inactive parent this only records the wish; activeInHierarchy_ stays false until the
  // parent becomes active.
  activeSelf_ = active;
  RefreshHierarchy();
}

void GameObject::RefreshHierarchy() {
  Transform* parent = transform_->parent();
  bool parentActive = parent ? parent->gameObject()->activeInHierarchy() : true;
  // One false condition is enough: an object with activeSelf_ true under an inactive parent gets
  // false, and so do its own children in the recursion below.
  bool now = activeSelf_ && parentActive && !destroying_ && scene_ && scene_->isLoaded();
  bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  if (!now) {
    // Routines are stopped even when the flag was already false, and the step is skipped when no
    // engine is current.
    if (Engine* engine = Engine::TryCurrent()) {
      for (auto& c : components_) engine->routines().StopAll(c.get());
    }
  }
  if (changed) {
    // Iterate over a snapshot: a hook may add components.
    std::vector<Component*> snapshot;
    for (auto& c : components_) snapshot.push_back(c.get());
    for (Component* c : snapshot) c->RefreshLiveState();
  }
  // Children always follow, since their own state depends on ours.
  std::vector<Transform*> kids = transform_->children();
  // Walks a copy, because hooks run in the recursion may change the list of children.
  for (Transform* child : kids) child->gameObject()->RefreshHierarchy();
}

void GameObject::CollectHierarchy(std::vector<GameObject*>& out, bool includeInactive) const {
  // An inactive object cuts off its whole branch, since nothing below it can be active in the
  // hierarchy.
  if (!includeInactive && !activeInHierarchy_) return;
  out.push_back(const_cast<GameObject*>(this));
  for (Transform* child : transform_->children()) child->gameObject()->CollectHierarchy(out, includeInactive);
}

void GameObject::CollectAncestors(std::vector<GameObject*>& out) const {
  // Begins with the object itself and goes up to the root, so GetComponentInParent finds the
  // nearest match first.
  for (Transform* t = transform_; t; t = t->parent()) out.push_back(t->gameObject());
}

GameObject* GameObject::Find(const std::string& nameOrPath) {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return nullptr;
  // Splits at the first slash: "A/B/C" gives "A" and "B/C". If the path fails under one root named
  // "A", the search goes on to the next.
  std::string first = nameOrPath.substr(0, nameOrPath.find('/'));
  std::string rest = nameOrPath.find('/') == std::string::npos ? "" : nameOrPath.substr(nameOrPath.find('/') + 1);
  for (Scene* scene : engine->scenes().AllScenes()) {
    for (GameObject* root : scene->GetRootGameObjects()) {
      if (root->IsDestroying() || root->name() != first) continue;
      if (rest.empty()) return root;
      if (Transform* t = root->transform()->Find(rest)) return t->gameObject();
    }
  }
  return nullptr;
}

GameObject* CreateGameObject(std::string name, Transform* parent) {
  Scene* scene = parent ? parent->gameObject()->scene() : Engine::Current().scenes().GetActiveScene();
  // Falls back to the persistent scene when there is no active scene to hold the object.
  if (!scene) scene = &Engine::Current().scenes().persistentScene();
  GameObject* go = scene->CreateGameObject(std::move(name));
  if (parent) go->transform()->SetParent(parent, false);
  return go;
}

void Destroy(GameObject* object) {
  if (!object || object->IsDestroying()) return;
  // Only the top object is queued; its descendants, inactive ones included, are just marked below.
  object->scene()->pendingObjects_.push_back(object);
  // Marked at once so lookups skip it; the hooks run when the frame ends.
  std::vector<GameObject*> all;
  object->CollectHierarchy(all, true);
  for (GameObject* g : all) g->destroying_ = true;
  // Changes the live version, so a LiveScan drops an answer that may include these objects.
  Component::NoteLiveChanged();
}

void Destroy(Component* component) {
  if (!component || component->IsDestroying()) return;
  if (component == component->gameObject()->transform()) return;  // a transform goes with its object
  component->destroying_ = true;
  Component::NoteLiveChanged();
  component->gameObject()->scene()->pendingComponents_.push_back(component);
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  Transform* root = object->transform()->root();
  Scene& persistent = Engine::Current().scenes().persistentScene();
  // Moves the whole tree even when given a child, and does nothing if the root is already in the
  // persistent scene.
  if (root->gameObject()->scene() != &persistent) root->gameObject()->scene()->MoveHierarchyTo(root->gameObject(), persistent);
}

}  // namespace tl
