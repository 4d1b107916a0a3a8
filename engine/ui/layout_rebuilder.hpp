#pragma once

namespace tl {

class RectTransform;

/// Runs automatic layout over a subtree: for each axis, the layout elements' sizes (children before
/// parents), then the controllers (parents before children, self controllers first on each object).
/// Inactive objects take no part.
class LayoutRebuilder {
 public:
  static void Rebuild(RectTransform& root);
};

}  // namespace tl
