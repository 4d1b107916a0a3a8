#pragma once
#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// Follows another object's height: each frame it moves up or down toward the target's y (less
/// `offset` y) at a rate that grows with the gap. Only y changes.
class BoundsToCameraFollow : public tl::Component {
 public:
  tl::Ref<tl::GameObject> target;
  glm::vec3 offset{0.f};
  float interpSpeed = 2.f;  ///< per second, times the gap
  float LerpSpeed = 0.25f;  ///< fraction of the way each frame
  float interpVelocity = 0.f;
  glm::vec3 targetPos{0.f};

  static void Describe(tl::FieldSet<BoundsToCameraFollow>& f);
  void Start() override;
  void Update() override;
};
