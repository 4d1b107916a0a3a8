/*
 * Places a sprite in its object's local space and hands it to the renderer in screen space.
 * LocalRect gives the rectangle around the pivot, with flips applied, and both WorldBounds and
 * Draw start from it, so the bounds match what is drawn. Draw then sends either a nine-slice mesh
 * or a single quad.
 */
#include "engine/render/sprite_renderer.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

TL_REGISTER_COMPONENT(SpriteRenderer);

void SpriteRenderer::Describe(FieldSet<SpriteRenderer>& f) {
  // The sorting members are inherited, so their member pointers have the base class's type and the
  // value type is spelled out.
  f.Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Field("drawMode", &SpriteRenderer::drawMode)
      .Field("size", &SpriteRenderer::size)
      .Field<std::string>("sortingLayerName", &SpriteRenderer::sortingLayerName)
      .Field<int>("sortingOrder", &SpriteRenderer::sortingOrder);
}

void SpriteRenderer::LocalRect(glm::vec2& min, glm::vec2& max) const {
  const glm::vec2 extent = drawMode == SpriteDrawMode::Sliced ? size : sprite.size();
  // The pivot lands on the local origin: an extent of (2, 1) with pivot (0.5, 0.5) runs from (-1,
  // -0.5) to (1, 0.5).
  min = -sprite.pivot * extent;
  max = min + extent;
  // Mirroring about the pivot: the corners swap sides and carry the image with them.
  if (flipX) min.x = -min.x, max.x = -max.x;
  if (flipY) min.y = -min.y, max.y = -max.y;
}

std::optional<Bounds2D> SpriteRenderer::WorldBounds() const {
  if (!sprite) return std::nullopt;
  glm::vec2 min, max;
  LocalRect(min, max);
  const glm::mat4 m = transform()->localToWorldMatrix();
  Bounds2D b{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest())};
  // All four corners are needed because a rotation can make any of them the extreme: a unit square
  // turned by 45 degrees is about 1.41 wide.
  for (glm::vec2 p : {min, glm::vec2(max.x, min.y), max, glm::vec2(min.x, max.y)}) {
    const glm::vec2 w(m * glm::vec4(p, 0.f, 1.f));
    b.min = glm::min(b.min, w);
    b.max = glm::max(b.max, w);
  }
  return b;
}

void SpriteRenderer::Draw(const DrawContext& context) {
  if (!sprite || color.a <= 0) return;
  glm::vec2 min, max;
  LocalRect(min, max);
  const glm::mat4 toScreen = context.worldToScreen * transform()->localToWorldMatrix();
  auto project = [&](glm::vec2 p) { return glm::vec2(toScreen * glm::vec4(p, 0.f, 1.f)); };
  if (drawMode == SpriteDrawMode::Sliced && sprite.hasBorder()) {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    // One border pixel takes 1 / pixelsPerUnit local units: 20 px at 100 px per unit stays 0.2
    // units wide whatever `size` is.
    AppendSpriteMesh(sprite, min, max, true, 1.f / sprite.pixelsPerUnit, color, vertices, indices);
    // Projected only now, since the border widths are worked out in local units.
    for (Vertex& v : vertices) v.position = project(v.position);
    context.renderer.DrawGeometry(sprite.texture, vertices, indices);
    return;
  }
  QuadDef quad;
  quad.texture = sprite.texture;
  quad.uv = sprite.uv();
  quad.color = color;
  // Corners go top-left, top-right, bottom-right, bottom-left in local space. Flips are already in
  // them. A sliced sprite without a border also ends here, stretched over `size`.
  quad.corners = {project({min.x, max.y}), project(max), project({max.x, min.y}), project(min)};
  context.renderer.DrawQuad(quad);
}

}  // namespace tl
