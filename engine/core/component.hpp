#pragma once
#include <cstdint>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace tl {

class GameObject;
class Transform;
class Collider2D;
struct Collision2D;

/// A behaviour attached to a game object. Hooks run on the main thread in the frame order of the
/// engine: Awake when the object is first active, OnEnable/OnDisable as the component becomes live or
/// not, Start before its first Update, then Update, FixedUpdate (each physics step), LateUpdate, and
/// OnDestroy at the end of the frame in which it was destroyed (only if Awake ran).
class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;

  bool enabled() const { return enabled_; }
  /// Enables or disables the component; OnEnable/OnDisable follow when its object is active.
  void SetEnabled(bool enabled);
  /// True while the component is enabled on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }
  /// Grows whenever some component becomes live or stops being live, or is marked for destruction:
  /// what is found by scanning the scenes for live components can be kept while this stays the
  /// same. Main thread only.
  static std::uint64_t liveVersion() { return liveVersion_; }

  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(const std::string& tag) const;

  template <class T>
  T* GetComponent() const;

  /// Runs a routine on this component up to its first wait. It stops when stopped by handle, when
  /// the object leaves the active hierarchy, or when the component is destroyed. Starting on an
  /// inactive object is refused (an empty handle is returned).
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Physics callbacks, dispatched after the physics step to the collider's object and its body's.
  virtual void OnTriggerEnter2D(Collider2D* other) {}
  virtual void OnTriggerStay2D(Collider2D* other) {}
  virtual void OnTriggerExit2D(Collider2D* other) {}
  virtual void OnCollisionEnter2D(const Collision2D& collision) {}
  virtual void OnCollisionStay2D(const Collision2D& collision) {}
  virtual void OnCollisionExit2D(const Collision2D& collision) {}

  // Visibility of the object's renderers to any camera.
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}

  // Application focus and lifetime.
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationQuit() {}

  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  friend void Destroy(GameObject*);
  friend void Destroy(Component*);
  /// Brings the hooks in line with the object's active state and the enabled flag.
  void RefreshLiveState();
  void RunStart();
  static void NoteLiveChanged() { ++liveVersion_; }

  static inline std::uint64_t liveVersion_ = 1;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;
  bool started_ = false;
};

}  // namespace tl

#include "engine/core/game_object.hpp"
