#pragma once
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"

/// Base of pooled scene objects (the coin, power-up and stunt pick-ups of a run). A pool hands out
/// copies reset by ResetOnPool and takes them back when they call Finish.
class BasePoolable : public tl::Component {
 public:
  tl::Ref<tl::Transform> myTrans;
  /// The key of the template this copy was made from (set by the pool).
  std::int32_t instanceId = 0;
  /// Raised by Finish; the owning pool listens to take the copy back.
  tl::Event<BasePoolable*> Finished;
  /// The local scale recorded by InitOnPool.
  glm::vec3 localScale{1.f};

  void Awake() override;
  /// Records the current local scale (once, when the pool makes the copy).
  virtual void InitOnPool();
  /// Activates the object and puts it back at zero local position, identity rotation and its scale.
  /// Subclasses call this and then make themselves collectable again.
  virtual void ResetOnPool();
  /// Hands the object back to its pool.
  virtual void Finish();
};
