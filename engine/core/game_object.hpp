#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace tl {

class Transform;
class Scene;

/// A named node of a scene: a transform, a tag, a layer, an active flag and its components.
/// Created through `CreateGameObject` (or a scene, or a prefab); owned by its scene.
class GameObject : public Object {
 public:
  GameObject(std::string name, Scene* scene);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(const std::string& tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activates or deactivates the object; components below it get Awake/OnEnable or OnDisable.
  void SetActive(bool active);

  /// Adds a component; if the object is active its Awake and OnEnable run before this returns.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (c->IsDestroying()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (c->IsDestroying()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  /// This object first, then its descendants depth first; inactive ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// Replaces the transform by one of a subclass (a UI object's `RectTransform`), keeping the
  /// placement, the parent and the children.
  Transform* ReplaceTransform(std::unique_ptr<Transform> replacement);

  /// Finds an object by name among the roots of every loaded scene, or by a path "Root/Child".
  static GameObject* Find(const std::string& nameOrPath);

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  friend void Destroy(GameObject*);
  friend void DontDestroyOnLoad(GameObject*);
  Component* Attach(std::unique_ptr<Component> component);
  /// Recomputes activeInHierarchy for this object and its descendants and runs the hooks.
  void RefreshHierarchy();
  void CollectHierarchy(std::vector<GameObject*>& out, bool includeInactive) const;
  void CollectAncestors(std::vector<GameObject*>& out) const;

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  Scene* scene_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

/// Creates an empty object under `parent` (in the parent's scene), or as a root of the active scene.
GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
/// Asks for the object (with its children) or the component to be destroyed at the end of the frame.
void Destroy(GameObject* object);
void Destroy(Component* component);
/// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

}  // namespace tl

template <class T>
T* tl::Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

template <class T>
T* tl::GameObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<GameObject*> all;
  CollectHierarchy(all, includeInactive);
  for (GameObject* g : all) {
    if (T* t = g->GetComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> tl::GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<GameObject*> all;
  CollectHierarchy(all, includeInactive);
  std::vector<T*> out;
  for (GameObject* g : all) {
    auto found = g->GetComponents<T>();
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

template <class T>
T* tl::GameObject::GetComponentInParent() const {
  std::vector<GameObject*> chain;
  CollectAncestors(chain);
  for (GameObject* g : chain) {
    if (T* found = g->GetComponent<T>()) return found;
  }
  return nullptr;
}

#include "engine/core/transform.hpp"
