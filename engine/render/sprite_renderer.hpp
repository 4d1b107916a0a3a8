#pragma once
#include <glm/vec2.hpp>

#include "engine/render/render_component.hpp"
#include "engine/render/sprite.hpp"

namespace tl {

template <class T>
class FieldSet;

enum class SpriteDrawMode {
  Simple,  // the sprite at its own size (rect / pixels per unit), scaled by the transform
  Sliced,  // 9-slice over `size`: the border keeps its size, the middle stretches
};

/// Draws a sprite with its object's world transform: tinted by `color`, mirrored about the pivot by
/// `flipX`/`flipY`.
class SpriteRenderer : public RenderComponent {
 public:
  Sprite sprite;
  Color color = Color::White();
  bool flipX = false, flipY = false;
  SpriteDrawMode drawMode = SpriteDrawMode::Simple;
  glm::vec2 size{1.f, 1.f};  // world units, for Sliced

  /// Scene documents set everything but the sprite, which comes from an asset (see AssetSprite).
  static void Describe(FieldSet<SpriteRenderer>& f);

  std::optional<Bounds2D> WorldBounds() const override;
  void Draw(const DrawContext& context) override;

 private:
  /// The drawn rectangle in local units (y up), flips applied: min may exceed max.
  void LocalRect(glm::vec2& min, glm::vec2& max) const;
};

}  // namespace tl
