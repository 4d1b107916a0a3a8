#pragma once
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/color.hpp"
#include "engine/core/ref.hpp"
#include "engine/render/render_component.hpp"

namespace tl {
class SpriteRenderer;
template <class T>
class FieldSet;
}  // namespace tl

/// A shape drawn through a spline of nodes (local units): closed, it is filled with `fillColor`;
/// an `edgeWidth` above 0 strokes it with `edgeColor`. A node may show one of the sprites of
/// `nodeSprites` (a palette of sprite renderers whose own drawing is left to them) at its place.
/// The curve passes through every node (Catmull-Rom, `smoothness` steps a segment). `color` tints
/// the whole shape (fill, edge and node sprites), as a theme does.
class SplineShapeController : public tl::RenderComponent {
 public:
  std::vector<glm::vec2> points;
  bool closed = true;
  tl::Color fillColor = tl::Color::White();
  tl::Color edgeColor = tl::Color::White();
  tl::Color color = tl::Color::White();  ///< multiplies every colour drawn
  float edgeWidth = 0.f;  ///< world units
  int smoothness = 6;
  std::vector<tl::Ref<tl::SpriteRenderer>> nodeSprites;
  std::vector<int> nodeSpriteIndex;  ///< per node: an index into nodeSprites, or −1

  static void Describe(tl::FieldSet<SplineShapeController>& f);

  int pointCount() const { return static_cast<int>(points.size()); }
  /// Node `i` in local units (z 0); nothing outside the list.
  std::optional<glm::vec3> GetPosition(int i) const;
  void SetPosition(int i, const glm::vec3& local);
  /// The sprite node `i` shows (−1: none).
  int GetSpriteIndex(int i) const;
  void SetSpriteIndex(int i, int sprite);

  /// The smoothed outline in local units.
  const std::vector<glm::vec2>& Outline() const;
  /// The fill's triangles over Outline(), three indices each.
  const std::vector<int>& FillTriangles() const;

  std::optional<tl::Bounds2D> WorldBounds() const override;
  void Draw(const tl::DrawContext& context) override;

 private:
  void Rebuild() const;
  mutable bool dirty_ = true;
  mutable std::vector<glm::vec2> outline_;
  mutable std::vector<int> triangles_;
};
