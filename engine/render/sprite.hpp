#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/renderer.hpp"

namespace tl {

/// A rectangle of a texture drawn as an image: where it sits in the texture, its pivot, its size in
/// world units and an optional 9-slice border. A plain value; the texture is owned elsewhere.
struct Sprite {
  TextureHandle texture;
  glm::ivec2 textureSize{0};      // px, of the whole texture
  RectF rect;                     // px inside the texture, origin at its top-left
  glm::vec2 pivot{0.5f, 0.5f};    // normalised inside `rect`, (0, 0) at the bottom-left
  float pixelsPerUnit = 100;      // px per world unit
  glm::vec4 border{0.f};          // 9-slice border in px: left, bottom, right, top

  /// The whole texture as one sprite.
  static Sprite FromTexture(TextureHandle texture, glm::ivec2 textureSize, float pixelsPerUnit = 100,
                            glm::vec2 pivot = {0.5f, 0.5f});

  explicit operator bool() const { return texture && rect.w > 0 && rect.h > 0 && textureSize.x > 0 && textureSize.y > 0; }
  /// World units at scale 1.
  glm::vec2 size() const { return glm::vec2(rect.w, rect.h) / pixelsPerUnit; }
  /// `rect` in normalised texture coordinates.
  RectF uv() const;
  bool hasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

/// Appends the triangles of `sprite` stretched over the local rectangle [min, max] (y up) to
/// `vertices`/`indices`, positions in local units. With `sliced`, the border keeps `borderScale` local
/// units per border pixel (shrunk evenly when the rectangle is smaller than the two borders) and only
/// the middle stretches; otherwise the whole image stretches as one quad.
void AppendSpriteMesh(const Sprite& sprite, glm::vec2 min, glm::vec2 max, bool sliced, float borderScale,
                      const Color& color, std::vector<Vertex>& vertices, std::vector<int>& indices);

}  // namespace tl
