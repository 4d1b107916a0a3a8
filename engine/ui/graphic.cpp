/*
 * Draws a rectangular UI element and runs its tint fade. Drawing multiplies the colour, the tint
 * and the group alpha, builds a mesh in local units, then maps it to the screen. The fade is never
 * stepped: its start, end and times are stored, and the tint is worked out from the clock when
 * asked for.
 */
#include "engine/ui/graphic.hpp"

#include <algorithm>

#include <glm/common.hpp>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/rect_transform_utility.hpp"

namespace tl {

namespace {
float UnscaledNow() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->clock().unscaledTime() : 0.f;
}
Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

void UiMesh::AddQuad(glm::vec2 min, glm::vec2 max, const Color& color, const RectF& uv) {
  const int base = static_cast<int>(vertices.size());
  // Corners run top-left, top-right, bottom-right, bottom-left. Local y points up and texture y
  // down, so max.y pairs with uv.y. A second quad has base 4 and indices 4, 5, 6, 4, 6, 7.
  vertices.push_back({{min.x, max.y}, color, {uv.x, uv.y}});
  vertices.push_back({{max.x, max.y}, color, {uv.xMax(), uv.y}});
  vertices.push_back({{max.x, min.y}, color, {uv.xMax(), uv.yMax()}});
  vertices.push_back({{min.x, min.y}, color, {uv.x, uv.yMax()}});
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

RectTransform* Graphic::rectTransform() const { return transform()->AsRectTransform(); }

void Graphic::CrossFadeColor(const Color& target, float duration) {
  // Read before the fields below change, so a fade started during another continues from the tint
  // on show.
  fadeFrom_ = tint();
  fadeTo_ = target;
  fadeStart_ = UnscaledNow();
  fadeDuration_ = std::max(0.f, duration);
}

// Replaces a running colour fade, whose colour then stays where it was: halfway from white to red
// it remains (1, 0.5, 0.5).
void Graphic::CrossFadeAlpha(float alpha, float duration) { CrossFadeColor(tint().WithAlpha(alpha), duration); }

Color Graphic::tint() const {
  // Also keeps the division below from dividing by zero.
  if (fadeDuration_ <= 0) return fadeTo_;
  const float t = std::clamp((UnscaledNow() - fadeStart_) / fadeDuration_, 0.f, 1.f);
  return Color::Lerp(fadeFrom_, fadeTo_, t);
}

Color Graphic::drawColor() const { return Multiply(color, tint()); }

bool Graphic::Raycast(glm::vec2 screen) {
  RectTransform* rt = rectTransform();
  return rt && RectTransformUtility::RectangleContainsScreenPoint(*rt, screen);
}

void Graphic::Draw(Renderer& renderer, float alpha) {
  Color c = drawColor();
  c.a *= alpha;
  if (c.a <= 0.f) return;
  UiMesh mesh;
  PopulateMesh(mesh, c);
  DrawMesh(renderer, mesh);
}

void Graphic::PopulateMesh(UiMesh& mesh, const Color& c) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  const Rect r = rt->rect();
  mesh.AddQuad(r.min(), r.max(), c);
}

void Graphic::DrawMesh(Renderer& renderer, const UiMesh& mesh) {
  RectTransform* rt = rectTransform();
  if (!rt || mesh.indices.empty()) return;
  const glm::mat3 m = RectTransformUtility::LocalToScreen(*rt);
  std::vector<Vertex> screen(mesh.vertices);
  // Unrotated meshes snap to whole pixels: cells of a 9-slice then share exact edges, which the
  // software rasteriser would otherwise leave a seam of background between.
  const bool axisAligned = m[0][1] == 0.f && m[1][0] == 0.f;
  for (Vertex& v : screen) {
    // The third component is 1 so that the matrix's translation applies.
    v.position = glm::vec2(m * glm::vec3(v.position, 1.f));
    if (axisAligned) v.position = glm::round(v.position);
  }
  renderer.DrawGeometry(mesh.texture, screen, mesh.indices);
}

}  // namespace tl
