#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/color.hpp"
#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/renderer.hpp"

namespace tl {

class RectTransform;

/// Triangles of a graphic in its RectTransform's local space (y up, canvas units).
struct UiMesh {
  TextureHandle texture;
  std::vector<Vertex> vertices;
  std::vector<int> indices;

  void Clear() {
    texture = {};
    vertices.clear();
    indices.clear();
  }
  /// Appends the rectangle [min, max] with the texture rect `uv` (texture space, y down).
  void AddQuad(glm::vec2 min, glm::vec2 max, const Color& color, const RectF& uv = {0, 0, 1, 1});
};

/// Base of everything a canvas draws. Its rectangle is its object's RectTransform; it is drawn in
/// `color` times a tint that selectables and toggles cross-fade, times the alpha of the canvas
/// groups above it. With `raycastTarget` it catches the pointer over its rectangle.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  RectTransform* rectTransform() const;

  /// Fades the tint to `target` over `duration` seconds of unscaled time (at once for 0).
  void CrossFadeColor(const Color& target, float duration);
  /// Fades only the tint's alpha.
  void CrossFadeAlpha(float alpha, float duration);
  /// The tint now.
  Color tint() const;
  /// `color` times the tint.
  Color drawColor() const;

  /// Whether the pointer at `screen` (px, y down) is over this graphic.
  virtual bool Raycast(glm::vec2 screen);
  /// Draws with the canvas groups' `alpha` (0..1). Called by the canvas in hierarchy order.
  virtual void Draw(Renderer& renderer, float alpha);
  /// The triangles of this graphic in `color` (already multiplied), in local units.
  virtual void PopulateMesh(UiMesh& mesh, const Color& color);

 protected:
  /// The fields every graphic shares, for the Describe of each subclass.
  template <class T>
  static void DescribeGraphic(FieldSet<T>& f) {
    f.Field("color", static_cast<Color T::*>(&Graphic::color));
    f.Field("raycastTarget", static_cast<bool T::*>(&Graphic::raycastTarget));
  }
  /// Maps `mesh` to the screen and draws it.
  void DrawMesh(Renderer& renderer, const UiMesh& mesh);

 private:
  Color fadeFrom_ = Color::White(), fadeTo_ = Color::White();
  float fadeStart_ = 0, fadeDuration_ = 0;  // s, unscaled
};

}  // namespace tl
