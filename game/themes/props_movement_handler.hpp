#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/color.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace tl {
class SpriteRenderer;
template <class T>
class FieldSet;
}  // namespace tl

/// On an ocean prop template: the band it floats in, how fast it drifts relative to the world, and
/// its sprites, tinted with the theme and mirrored to face the surf side when it may be.
class PropsMovementHandler : public tl::Component {
 public:
  std::string itemName;
  glm::vec2 minMaxYRange{0.f};
  glm::vec2 minMaxSpeedMultiper{1.f};
  std::vector<tl::Ref<tl::SpriteRenderer>> spriteRenderers;
  bool canFlipX = false;

  static void Describe(tl::FieldSet<PropsMovementHandler>& f);
  void init(const std::string& name, glm::vec2 yRange, glm::vec2 speedRange, tl::Color color);
};
