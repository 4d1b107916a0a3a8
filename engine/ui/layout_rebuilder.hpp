#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

namespace tl {

class ILayoutController;
class ILayoutElement;
class RectTransform;

/// Runs automatic layout over a subtree: for each axis, the layout elements' sizes (children before
/// parents), then the controllers (parents before children, self controllers first on each object).
/// Inactive objects take no part.
class LayoutRebuilder {
 public:
  /// The layout parts a rebuild ran, and a digest of their plain fields: while no component went
  /// live or stopped (so these are all still there), the same digest means the same inputs. Also
  /// the rectangles the controllers placed, with where they were left.
  struct Parts {
    std::vector<const ILayoutElement*> elements;
    std::vector<const ILayoutController*> controllers;
    std::vector<std::pair<RectTransform*, glm::vec2>> driven;
    std::uint64_t digest = 0;

    /// The digest of the parts' fields as they are now.
    std::uint64_t DigestNow() const;
    /// Whether every placed rectangle is still where the rebuild left it.
    bool DrivenStayed() const;
  };

  static void Rebuild(RectTransform& root, Parts* ran = nullptr);
};

}  // namespace tl
