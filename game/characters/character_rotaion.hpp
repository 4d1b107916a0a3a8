#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"

/// Lets a finger turn a character: a moving touch turns the object about the downward axis.
class CharacterRotaion : public tl::Component {
 public:
  static void Describe(tl::FieldSet<CharacterRotaion>& f);

  /// Degrees per pixel of horizontal finger movement per second.
  float speed = 10.f;

  void Update() override;

 private:
  glm::vec2 lastPosition{0.f};
  bool touching = false;
};
