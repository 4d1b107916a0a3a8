/*
 * Holds the backend-independent part of drawing: quad corners, quad batches, one-off pictures and
 * the clip stack, which reach a backend through DrawGeometry, DrawQuad and ApplyClip. Each stack
 * entry is already intersected with the one below it, so popping only has to apply the new top
 * again and a backend never deals with nesting.
 */
#include "engine/render/renderer.hpp"

#include <algorithm>
#include <cassert>

namespace tl {

const char* ToString(RenderError error) {
  switch (error) {
    case RenderError::InvalidArgument: return "invalid argument";
    case RenderError::DecodeFailed: return "image decode failed";
    case RenderError::CreateFailed: return "texture creation failed";
    case RenderError::NoFrame: return "no finished frame";
    case RenderError::NotSupported: return "not supported by this renderer";
    case RenderError::WriteFailed: return "write failed";
  }
  return "unknown";
}

std::array<glm::vec2, 4> QuadDef::CornersOf(const RectF& r) {
  return {glm::vec2{r.x, r.y}, glm::vec2{r.x + r.w, r.y}, glm::vec2{r.x + r.w, r.y + r.h},
          glm::vec2{r.x, r.y + r.h}};
}

std::array<glm::vec2, 4> QuadDef::CornersOf(const glm::mat3& m, const RectF& r) {
  std::array<glm::vec2, 4> c = CornersOf(r);
  // The third component of 1 makes the matrix's translation column count.
  for (glm::vec2& p : c) p = glm::vec2(m * glm::vec3(p, 1.f));
  return c;
}

void AppendBatchQuad(const BatchQuad& quad, std::vector<Vertex>& vertices, std::vector<int>& indices) {
  // Indices are relative to the whole batch: the second quad starts at vertex 4 and adds 4, 5, 6,
  // 4, 6, 7.
  const int base = static_cast<int>(vertices.size());
  const RectF& uv = quad.uv;
  const glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
  for (int k = 0; k < 4; ++k) vertices.push_back({quad.corners[k], quad.color, uvs[k]});
  for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
}

void Renderer::DrawQuads(TextureHandle texture, std::span<const BatchQuad> quads) {
  if (quads.empty()) return;
  batchVertices_.clear();
  batchIndices_.clear();
  for (const BatchQuad& q : quads) AppendBatchQuad(q, batchVertices_, batchIndices_);
  DrawGeometry(texture, batchVertices_, batchIndices_);
}

void Renderer::DrawPixels(const RectF& screen, int width, int height, std::span<const std::uint8_t> rgba) {
  if (width <= 0 || height <= 0) return;
  // The texture lives for this one draw; if it cannot be created, nothing is drawn.
  const TextureResult made = CreateTexture(width, height, rgba);
  if (!made.ok()) return;
  QuadDef quad;
  quad.texture = made.texture;
  quad.corners = QuadDef::CornersOf(screen);
  DrawQuad(quad);
  DestroyTexture(made.texture);
}

void Renderer::PushClip(const RectF& screen) {
  RectF next = screen;
  if (!clipStack_.empty()) {
    const RectF& top = clipStack_.back();
    const float x0 = std::max(top.x, screen.x), y0 = std::max(top.y, screen.y);
    const float x1 = std::min(top.xMax(), screen.xMax()), y1 = std::min(top.yMax(), screen.yMax());
    // A clip of 50 by 50 at (80, 80) inside 100 by 100 at the origin becomes 20 by 20 at (80, 80).
    // Rectangles that do not meet get size zero instead of a negative one.
    next = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
  }
  next.w = std::max(0.f, next.w);
  next.h = std::max(0.f, next.h);
  clipStack_.push_back(next);
  ApplyClip(next);
}

void Renderer::PopClip() {
  assert(!clipStack_.empty() && "PopClip without PushClip");
  if (clipStack_.empty()) return;
  clipStack_.pop_back();
  // With the stack now empty this passes nothing, which lifts the clip.
  ApplyClip(CurrentClip());
}

std::optional<RectF> Renderer::CurrentClip() const {
  if (clipStack_.empty()) return std::nullopt;
  return clipStack_.back();
}

void Renderer::ResetClip() {
  clipStack_.clear();
  ApplyClip(std::nullopt);
}

}  // namespace tl
