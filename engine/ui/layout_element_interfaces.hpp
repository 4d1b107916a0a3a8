#pragma once

namespace tl {

// The two sides of automatic layout. Each frame, for the horizontal axis (0) and then the vertical
// axis (1), every layout element computes its sizes (children before parents), then every layout
// controller places what it controls (parents before children, self controllers first).

/// Something with layout sizes. A negative size means "no opinion"; among the elements of one object
/// the highest `layoutPriority` with an opinion wins (the largest value among equals).
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInput(int axis) {}
  virtual float minSize(int axis) const = 0;
  virtual float preferredSize(int axis) const = 0;
  virtual float flexibleSize(int axis) const = 0;
  virtual int layoutPriority() const { return 0; }
};

/// Something that sets RectTransform sizes and positions (layout groups, fitters).
class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayout(int axis) = 0;
};

/// A controller of its own object's rectangle (fitters): runs before the object's other controllers.
class ILayoutSelfController : public ILayoutController {};

}  // namespace tl
