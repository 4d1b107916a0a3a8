#pragma once
#include <atomic>
#include <cstdint>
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
  Object() : instanceId_(NextInstanceId()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  /// True once `Destroy` was asked for; the object is removed at the end of the frame.
  bool IsDestroying() const { return destroying_; }

  /// A number unique among the objects of this run of the program.
  std::int64_t instanceId() const { return instanceId_; }

  /// The token a `Ref` observes; it expires when the object is deleted.
  std::weak_ptr<void> LifeToken() const { return life_; }

 protected:
  friend class Scene;
  friend class GameObject;
  friend void Destroy(GameObject*);
  friend void Destroy(Component*);
  bool destroying_ = false;

 private:
  static std::int64_t NextInstanceId() {
    static std::atomic<std::int64_t> next{0};
    return ++next;
  }
  std::int64_t instanceId_;
  std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

}  // namespace tl
