/*
 * Turns control points into a smooth curve and draws it as a filled shape, an edge band and
 * sprites at the points. Rebuild samples the curve into an outline and, for a closed shape, cuts
 * it into triangles. Both results are cached behind dirty_, which Outline and FillTriangles check
 * before returning them. Drawing and bounds start from Outline, so they see moved points.
 */
#include "game/player/spline_shape_controller.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"

void SplineShapeController::Describe(tl::FieldSet<SplineShapeController>& f) {
  f.Field<int>("sortingOrder", &SplineShapeController::sortingOrder)
      .Field("points", &SplineShapeController::points)
      .Field("closed", &SplineShapeController::closed)
      .Field("fillColor", &SplineShapeController::fillColor)
      .Field("edgeColor", &SplineShapeController::edgeColor)
      .Field("color", &SplineShapeController::color)
      .Field("edgeWidth", &SplineShapeController::edgeWidth)
      .Field("smoothness", &SplineShapeController::smoothness)
      .Refs("nodeSprites", &SplineShapeController::nodeSprites)
      .Field("nodeSpriteIndex", &SplineShapeController::nodeSpriteIndex);
}
TL_REGISTER_COMPONENT(SplineShapeController);

namespace {

tl::Color Tinted(const tl::Color& c, const tl::Color& tint) {
  return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
}

// Curve between p1 (t = 0) and p2 (t = 1), with p0 and p3 shaping the slopes. At t = 0.5 the
// weights are −1/16, 9/16, 9/16 and −1/16.
glm::vec2 CatmullRom(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.f * p1) + (-p0 + p2) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                 (-p0 + 3.f * p1 - 3.f * p2 + p3) * t3);
}

// Twice the signed area of the triangle: positive when a, b, c turn counter-clockwise, zero when
// they lie on a line.
float Cross(glm::vec2 a, glm::vec2 b, glm::vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Expects a counter-clockwise triangle; points on its border count as inside.
bool Inside(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  return Cross(a, b, p) >= 0.f && Cross(b, c, p) >= 0.f && Cross(c, a, p) >= 0.f;
}

/// Ear clipping of a simple polygon; a polygon that cannot be clipped further (self-crossing) keeps
/// the triangles found so far.
std::vector<int> Triangulate(const std::vector<glm::vec2>& poly) {
  std::vector<int> out;
  const int n = static_cast<int>(poly.size());
  if (n < 3) return out;
  double area = 0;
  for (int i = 0; i < n; ++i) area += Cross({0, 0}, poly[i], poly[(i + 1) % n]);
  std::vector<int> ring(n);
  // The ear tests rely on counter-clockwise order, so a clockwise polygon is walked backwards. The
  // indices still refer to poly.
  for (int i = 0; i < n; ++i) ring[i] = area >= 0 ? i : n - 1 - i;  // counter-clockwise
  int guard = 0;
  // Each pass cuts one corner or ends the loop. A counter-clockwise square 0, 1, 2, 3 gives the
  // triangles 3, 0, 1 and 1, 2, 3.
  while (ring.size() > 3 && guard++ < n * n) {
    bool clipped = false;
    const int m = static_cast<int>(ring.size());
    for (int i = 0; i < m; ++i) {
      const int a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
      // A straight or inward corner can't be an ear.
      if (Cross(poly[a], poly[b], poly[c]) <= 0.f) continue;
      bool ear = true;
      for (int j : ring) {
        // A corner is cut only if no other remaining point lies in its triangle, or the fill would
        // cover area outside the polygon.
        if (j != a && j != b && j != c && Inside(poly[j], poly[a], poly[b], poly[c])) {
          ear = false;
          break;
        }
      }
      if (!ear) continue;
      out.insert(out.end(), {a, b, c});
      ring.erase(ring.begin() + i);
      clipped = true;
      // The erase makes m and the ring positions stale, so the search starts over.
      break;
    }
    if (!clipped) break;
  }
  if (ring.size() == 3) out.insert(out.end(), {ring[0], ring[1], ring[2]});
  return out;
}

}  // namespace

std::optional<glm::vec3> SplineShapeController::GetPosition(int i) const {
  if (i < 0 || i >= pointCount()) return std::nullopt;
  return glm::vec3(points[i], 0.f);
}

void SplineShapeController::SetPosition(int i, const glm::vec3& local) {
  if (i < 0 || i >= pointCount()) return;
  points[i] = glm::vec2(local);
  // The cached outline no longer matches the points; the next reader rebuilds it.
  dirty_ = true;
}

int SplineShapeController::GetSpriteIndex(int i) const {
  return i >= 0 && i < static_cast<int>(nodeSpriteIndex.size()) ? nodeSpriteIndex[i] : -1;
}

void SplineShapeController::SetSpriteIndex(int i, int sprite) {
  if (i < 0 || i >= pointCount()) return;
  // Missing entries are filled with −1, meaning no sprite. The curve isn't marked dirty because
  // sprites don't shape it.
  if (static_cast<int>(nodeSpriteIndex.size()) < pointCount()) nodeSpriteIndex.resize(pointCount(), -1);
  nodeSpriteIndex[i] = sprite;
}

void SplineShapeController::Rebuild() const {
  dirty_ = false;
  outline_.clear();
  const int n = pointCount();
  // A single point has no segment to sample, so the outline is just the points and there is no
  // fill.
  if (n < 2) {
    outline_ = points;
    triangles_.clear();
    return;
  }
  const int steps = std::max(1, smoothness);
  const int segments = closed ? n : n - 1;
  // Neighbours past the ends wrap round on a closed shape and repeat the end point on an open one.
  // Adding n handles negatives: with 4 points, −1 becomes 3.
  auto at = [&](int i) {
    if (closed) return points[(i % n + n) % n];
    return points[std::clamp(i, 0, n - 1)];
  };
  for (int s = 0; s < segments; ++s) {
    for (int k = 0; k < steps; ++k) {
      // t stops short of 1 because the next segment begins at that point. Four points with
      // smoothness 8 give 32 samples when closed, and 3 × 8 + 1 = 25 when open.
      outline_.push_back(CatmullRom(at(s - 1), at(s), at(s + 1), at(s + 2), static_cast<float>(k) / steps));
    }
  }
  if (!closed) outline_.push_back(points.back());
  triangles_ = closed ? Triangulate(outline_) : std::vector<int>{};
}

const std::vector<glm::vec2>& SplineShapeController::Outline() const {
  if (dirty_) Rebuild();
  return outline_;
}

const std::vector<int>& SplineShapeController::FillTriangles() const {
  if (dirty_) Rebuild();
  return triangles_;
}

std::optional<tl::Bounds2D> SplineShapeController::WorldBounds() const {
  const auto& outline = Outline();
  if (outline.empty()) return std::nullopt;
  const glm::mat4 m = transform()->localToWorldMatrix();
  // The box starts inside out, so the first point sets both corners.
  tl::Bounds2D b{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest())};
  // Node sprites reach past the outline by up to their size; a margin keeps them from being culled.
  float margin = edgeWidth;
  for (const auto& s : nodeSprites) {
    if (const tl::SpriteRenderer* r = s.Get()) margin = std::max(margin, glm::length(r->sprite.size()));
  }
  for (glm::vec2 p : outline) {
    const glm::vec2 w(m * glm::vec4(p, 0.f, 1.f));
    b.min = glm::min(b.min, w - margin);
    b.max = glm::max(b.max, w + margin);
  }
  return b;
}

void SplineShapeController::Draw(const tl::DrawContext& context) {
  // This call also refreshes triangles_, which is read directly below.
  const auto& outline = Outline();
  if (outline.size() < 2) return;
  const glm::mat4 toScreen = context.worldToScreen * transform()->localToWorldMatrix();
  auto project = [&](glm::vec2 p) { return glm::vec2(toScreen * glm::vec4(p, 0.f, 1.f)); };
  const tl::Color fill = Tinted(fillColor, color), edge = Tinted(edgeColor, color);
  std::vector<tl::Vertex> vertices;
  if (closed && fill.a > 0.f && !triangles_.empty()) {
    vertices.reserve(outline.size());
    // One vertex per outline point, in the same order, because the triangle indices refer to
    // outline positions.
    for (glm::vec2 p : outline) vertices.push_back({project(p), fill, {0.f, 0.f}});
    context.renderer.DrawGeometry({}, vertices, triangles_);
  }
  if (edgeWidth > 0.f && edge.a > 0.f) {
    vertices.clear();
    std::vector<int> indices;
    const int n = static_cast<int>(outline.size());
    const int last = closed ? n : n - 1;
    for (int i = 0; i < last; ++i) {
      const glm::vec2 a = outline[i], b = outline[(i + 1) % n];
      const glm::vec2 dir = b - a;
      // Repeated points have no direction, and dividing by their length would give invalid
      // corners.
      if (glm::length(dir) <= 0.f) continue;
      // Half the width along the segment's left normal. From (0, 0) to (2, 0) with width 0.4, side
      // is (0, 0.2) and the band spans y from −0.2 to 0.2.
      const glm::vec2 side = glm::vec2(-dir.y, dir.x) / glm::length(dir) * (edgeWidth * 0.5f);
      const int base = static_cast<int>(vertices.size());
      for (glm::vec2 p : {a + side, b + side, b - side, a - side}) vertices.push_back({project(p), edge, {0.f, 0.f}});
      // Two triangles share the diagonal from base to base + 2.
      indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (!indices.empty()) context.renderer.DrawGeometry({}, vertices, indices);
  }
  for (int i = 0; i < pointCount(); ++i) {
    const int k = GetSpriteIndex(i);
    // An index of −1, one past the list or an empty reference draws nothing at this point. The
    // renderer found serves as a template for sprite, scale and colour.
    const tl::SpriteRenderer* palette = k >= 0 && k < static_cast<int>(nodeSprites.size()) ? nodeSprites[k].Get() : nullptr;
    if (!palette || !palette->sprite) continue;
    const tl::Sprite& sprite = palette->sprite;
    const glm::vec2 size = sprite.size() * glm::vec2(palette->transform()->localScale());
    // The pivot is a fraction of the size and lands on the control point. A 2 × 1 sprite with
    // pivot (0.5, 0.5) at (3, 0) spans (2, −0.5) to (4, 0.5).
    const glm::vec2 min = points[i] - size * sprite.pivot;
    const glm::vec2 max = min + size;
    tl::QuadDef quad;
    quad.texture = sprite.texture;
    quad.uv = sprite.uv();
    quad.color = Tinted(palette->color, color);
    quad.corners = {project({min.x, max.y}), project(max), project({max.x, min.y}), project(min)};
    context.renderer.DrawQuad(quad);
  }
}
