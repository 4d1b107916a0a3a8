#pragma once
#include <memory>
#include <string>

namespace tl {

class GameObject;
class Component;
void Destroy(GameObject* object);
void Destroy(Component* component);

/// Base of everything a scene owns (game objects and components). Each object carries a liveness
/// token; `Ref<T>` watches it so a handle to a destroyed object reads as null.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  /// True once `Destroy` was asked for; the object is removed at the end of the frame.
  bool IsDestroying() const { return destroying_; }

  /// The token a `Ref` observes; it expires when the object is deleted.
  std::weak_ptr<void> LifeToken() const { return life_; }

 protected:
  friend class Scene;
  friend class GameObject;
  friend void Destroy(GameObject*);
  friend void Destroy(Component*);
  bool destroying_ = false;

 private:
  std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

}  // namespace tl
