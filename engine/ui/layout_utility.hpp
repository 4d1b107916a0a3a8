#pragma once

namespace tl {

class RectTransform;

/// The layout sizes of an object, from the layout elements on it (0 when none has an opinion).
class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform& rect, int axis);
  /// At least the minimum size.
  static float GetPreferredSize(const RectTransform& rect, int axis);
  static float GetFlexibleSize(const RectTransform& rect, int axis);
};

}  // namespace tl
