/*
 * Converts between screen pixels with y down and UI space with y up, for single points and for
 * whole rectangles. The rectangle queries all build on LocalToScreen, which syncs the chain of
 * parents first, so they may write local positions and answer for the current placement.
 */
#include "engine/ui/rect_transform_utility.hpp"

#include <algorithm>
#include <cmath>

#include <glm/mat4x4.hpp>

#include "engine/core/engine.hpp"
#include "engine/ui/rect_transform.hpp"

namespace tl {

glm::vec2 RectTransformUtility::ScreenSize() {
  if (Engine* engine = Engine::TryCurrent()) {
    if (Renderer* renderer = engine->Service<Renderer>()) return glm::vec2(renderer->OutputSize());
  }
  return glm::vec2(kFallbackScreenSize);
}

glm::vec2 RectTransformUtility::WorldToScreenPoint(const glm::vec3& world) {
  // The flip is its own inverse, so ScreenToWorldPoint uses the same sum: on a 720-high screen, y
  // 100 becomes 620 and 620 becomes 100.
  return {world.x, ScreenSize().y - world.y};
}

glm::vec3 RectTransformUtility::ScreenToWorldPoint(glm::vec2 screen, float z) {
  return {screen.x, ScreenSize().y - screen.y, z};
}

glm::mat3 RectTransformUtility::LocalToScreen(RectTransform& rect) {
  rect.SyncChain();
  const glm::mat4 m = rect.localToWorldMatrix();
  const float h = ScreenSize().y;
  // The x, y part of the world matrix, then the flip to y down.
  glm::mat3 world(glm::vec3(m[0][0], m[0][1], 0.f), glm::vec3(m[1][0], m[1][1], 0.f), glm::vec3(m[3][0], m[3][1], 1.f));
  const glm::mat3 flip(glm::vec3(1.f, 0.f, 0.f), glm::vec3(0.f, -1.f, 0.f), glm::vec3(0.f, h, 1.f));
  return flip * world;
}

std::optional<glm::vec2> RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform& rect, glm::vec2 screen) {
  const glm::mat3 m = LocalToScreen(rect);
  const float det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  // Written as a negated comparison so that a NaN determinant is turned away too; inverting such a
  // matrix would give meaningless coordinates.
  if (!(std::abs(det) > 1e-9f) || !std::isfinite(det)) return std::nullopt;
  const glm::vec3 local = glm::inverse(m) * glm::vec3(screen, 1.f);
  return glm::vec2(local);
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform& rect, glm::vec2 screen) {
  auto local = ScreenPointToLocalPointInRectangle(rect, screen);
  return local && rect.rect().Contains(*local);
}

RectF RectTransformUtility::ScreenRect(RectTransform& rect) {
  const glm::mat3 m = LocalToScreen(rect);
  const Rect r = rect.rect();
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  // All four corners are needed because, under rotation, any of them may be the outermost, and the
  // flip swaps top and bottom.
  for (glm::vec2 c : {r.min(), r.max(), glm::vec2(r.xMin(), r.yMax()), glm::vec2(r.xMax(), r.yMin())}) {
    const glm::vec2 s(m * glm::vec3(c, 1.f));
    lo = glm::min(lo, s);
    hi = glm::max(hi, s);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

glm::vec2 RectTransformUtility::ScreenCenter(RectTransform& rect) {
  return glm::vec2(LocalToScreen(rect) * glm::vec3(rect.rect().center(), 1.f));
}

}  // namespace tl
