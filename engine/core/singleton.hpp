#pragma once
#include "engine/core/game_object.hpp"

namespace tl {

/// The rule of the persistent managers: the first one created becomes `instance` and survives scene
/// loads; a later copy destroys its own object. Returns false for the copy (its Awake should stop).
template <class T>
bool ClaimPersistentSingleton(T*& instance, T* self) {
  if (instance && instance != self) {
    Destroy(self->gameObject());
    return false;
  }
  instance = self;
  Transform* root = self->transform()->root();
  DontDestroyOnLoad(root->gameObject());
  return true;
}

/// The run hub's rule: the one created last is `instance`; it survives scene loads too.
template <class T>
void ClaimLastWinsSingleton(T*& instance, T* self) {
  instance = self;
  DontDestroyOnLoad(self->transform()->root()->gameObject());
}

/// Clears `instance` when it is `self` (call from OnDestroy).
template <class T>
void ReleaseSingleton(T*& instance, T* self) {
  if (instance == self) instance = nullptr;
}

}  // namespace tl
