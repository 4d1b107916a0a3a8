#pragma once
#include <memory>
#include <type_traits>

#include "engine/core/object.hpp"

namespace tl {

/// A weak handle to a game object or component. Reads as null once its target is destroyed, so it is
/// the way to keep a reference beyond the current frame.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }  // NOLINT: implicit on purpose, like a pointer
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return life_.expired() ? nullptr : ptr_; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  operator T*() const { return Get(); }  // NOLINT: lets a Ref pass where a pointer is expected

  void Reset(T* target = nullptr) {
    ptr_ = target;
    if (target) {
      life_ = static_cast<const Object*>(target)->LifeToken();
    } else {
      life_.reset();
    }
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<void> life_;
};

}  // namespace tl
