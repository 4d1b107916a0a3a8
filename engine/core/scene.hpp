#pragma once
#include <memory>
#include <string>
#include <vector>

namespace tl {

class GameObject;
class Component;
void DontDestroyOnLoad(GameObject* object);

/// A set of game objects loaded together. The scene owns its objects; objects are destroyed at the
/// end of the frame in which `Destroy` was asked for, or when the scene unloads.
class Scene {
 public:
  Scene(std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  bool isLoaded() const { return loaded_; }

  GameObject* CreateGameObject(std::string name);
  std::vector<GameObject*> GetRootGameObjects() const;
  /// Every object, in creation order (a snapshot safe to iterate while objects are created).
  std::vector<GameObject*> AllObjects() const;
  std::size_t objectCount() const { return objects_.size(); }

  /// Destroys every object now (running OnDisable and OnDestroy). Used by unload and shutdown.
  void DestroyAll();
  /// Removes what was marked for destruction. Called by the engine at the end of each frame.
  void FlushDestroyed();

 private:
  friend class GameObject;
  friend class Transform;
  friend class SceneManager;
  friend void Destroy(GameObject*);
  friend void Destroy(Component*);
  friend void DontDestroyOnLoad(GameObject*);
  /// Moves an object (and its descendants) out of this scene into `target`.
  void MoveHierarchyTo(GameObject* root, Scene& target);
  void DestroyNow(GameObject* object);

  std::string name_;
  int buildIndex_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> pendingObjects_;
  std::vector<Component*> pendingComponents_;
};

}  // namespace tl
