#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace tl {
template <class T>
class FieldSet;
class SpriteRenderer;
}  // namespace tl

/// A prop that faces the surf side: when it starts, its sprite is mirrored if the player surfs to
/// the left (a negative `GameManager.playerDirection`).
class FlipPropItems : public tl::Component {
 public:
  tl::Ref<tl::SpriteRenderer> spriteRenderers;
  bool canFlipX = false;

  static void Describe(tl::FieldSet<FlipPropItems>& f);
  void Start() override;
};
