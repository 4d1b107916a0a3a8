/*
 * Turns a sprite's pixel rectangle into normalised texture coordinates and into triangles.
 * AppendSpriteMesh takes its coordinates from uv(), lays out four arrays of grid lines, then emits
 * one vertex per crossing and two triangles per cell: one cell for a plain image, nine for a
 * sliced one. Positions run y up while texture rows run downwards, so grid row 0 pairs max.y with
 * the top of the image.
 */
#include "engine/render/sprite.hpp"

#include <algorithm>

namespace tl {

Sprite Sprite::FromTexture(TextureHandle texture, glm::ivec2 textureSize, float pixelsPerUnit, glm::vec2 pivot) {
  Sprite s;
  s.texture = texture;
  s.textureSize = textureSize;
  s.rect = {0, 0, static_cast<float>(textureSize.x), static_cast<float>(textureSize.y)};
  s.pixelsPerUnit = pixelsPerUnit;
  s.pivot = pivot;
  return s;
}

RectF Sprite::uv() const {
  // An unset texture size yields the whole texture rather than a division by zero.
  if (textureSize.x <= 0 || textureSize.y <= 0) return {0, 0, 1, 1};
  return {rect.x / textureSize.x, rect.y / textureSize.y, rect.w / textureSize.x, rect.h / textureSize.y};
}

void AppendSpriteMesh(const Sprite& sprite, glm::vec2 min, glm::vec2 max, bool sliced, float borderScale,
                      const Color& color, std::vector<Vertex>& vertices, std::vector<int>& indices) {
  const RectF uv = sprite.uv();
  // Grid lines from left to right and from top to bottom, with their texture coordinates.
  float xs[4], ys[4], us[4], vs[4];
  int cells = 1;
  xs[0] = min.x, xs[1] = max.x, ys[0] = max.y, ys[1] = min.y;
  us[0] = uv.x, us[1] = uv.xMax(), vs[0] = uv.y, vs[1] = uv.yMax();
  if (sliced && sprite.hasBorder()) {
    cells = 3;
    // Absolute sizes, because a flipped sprite arrives with min greater than max.
    const float w = std::abs(max.x - min.x), h = std::abs(max.y - min.y);
    float left = sprite.border.x * borderScale, right = sprite.border.z * borderScale;
    float bottom = sprite.border.y * borderScale, top = sprite.border.w * borderScale;
    // Both borders shrink by one factor so that they meet instead of crossing: borders of 30 and
    // 10 over a width of 20 give k = 0.5, so 15 and 5 with an empty middle.
    if (left + right > w && left + right > 0) {
      const float k = w / (left + right);
      left *= k, right *= k;
    }
    if (top + bottom > h && top + bottom > 0) {
      const float k = h / (top + bottom);
      top *= k, bottom *= k;
    }
    // The borders step from min towards max whichever way that runs, so a swapped rectangle draws
    // the mirrored image.
    const float dirX = max.x >= min.x ? 1.f : -1.f, dirY = max.y >= min.y ? 1.f : -1.f;
    xs[0] = min.x, xs[1] = min.x + left * dirX, xs[2] = max.x - right * dirX, xs[3] = max.x;
    ys[0] = max.y, ys[1] = max.y - top * dirY, ys[2] = min.y + bottom * dirY, ys[3] = min.y;
    // Texture coordinates use the unscaled border, so a shrunken border still shows all of its
    // pixels.
    const float tw = static_cast<float>(std::max(1, sprite.textureSize.x));
    const float th = static_cast<float>(std::max(1, sprite.textureSize.y));
    us[0] = uv.x, us[1] = uv.x + sprite.border.x / tw, us[2] = uv.xMax() - sprite.border.z / tw, us[3] = uv.xMax();
    vs[0] = uv.y, vs[1] = uv.y + sprite.border.w / th, vs[2] = uv.yMax() - sprite.border.y / th, vs[3] = uv.yMax();
  }
  // The vectors may already hold other meshes, so new indices start after the existing vertices.
  const int base = static_cast<int>(vertices.size());
  for (int row = 0; row <= cells; ++row) {
    for (int col = 0; col <= cells; ++col) {
      vertices.push_back({{xs[col], ys[row]}, color, {us[col], vs[row]}});
    }
  }
  const int stride = cells + 1;
  for (int row = 0; row < cells; ++row) {
    for (int col = 0; col < cells; ++col) {
      // With three cells and base 0, row 1, column 0 gives tl 4, tr 5, bl 8 and br 9.
      const int tl = base + row * stride + col, tr = tl + 1, bl = tl + stride, br = bl + 1;
      indices.insert(indices.end(), {tl, tr, br, tl, br, bl});
    }
  }
}

}  // namespace tl
