#pragma once
#include <optional>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/renderer.hpp"

namespace tl {

class RectTransform;

/// Conversions between screen points and UI space. Screen points are pixels with the origin at the
/// top-left and y down, as `tl::Input` and the renderer use them; UI world space is pixels with the
/// origin at the screen's bottom-left and y up (a screen-space canvas puts its root there).
class RectTransformUtility {
 public:
  /// Used when no renderer is registered (headless code without one).
  static constexpr glm::ivec2 kFallbackScreenSize{1280, 720};  // px

  /// The size of the screen the canvases fill: the renderer's output, else the fallback.
  static glm::vec2 ScreenSize();

  static glm::vec2 WorldToScreenPoint(const glm::vec3& world);
  static glm::vec3 ScreenToWorldPoint(glm::vec2 screen, float z = 0.f);

  /// The point of `rect`'s plane under `screen`, in its local space; nothing when its transform is
  /// degenerate (zero scale).
  static std::optional<glm::vec2> ScreenPointToLocalPointInRectangle(RectTransform& rect, glm::vec2 screen);
  static bool RectangleContainsScreenPoint(RectTransform& rect, glm::vec2 screen);
  /// The screen-space box around the rectangle (px, y down).
  static RectF ScreenRect(RectTransform& rect);
  /// The screen point of the rectangle's centre.
  static glm::vec2 ScreenCenter(RectTransform& rect);
  /// The 2D affine map from the rectangle's local space (y up) to the screen (y down).
  static glm::mat3 LocalToScreen(RectTransform& rect);
};

}  // namespace tl
