#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/layout_element_interfaces.hpp"
#include "engine/ui/text.hpp"

namespace tl {

class RectTransform;

/// Space kept free inside a layout group's rectangle, in canvas units.
struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

/// Base of the layout groups: places the active children (those not ignoring layout) inside its
/// rectangle less `padding`, aligned by `childAlignment`. Children it places get top-left anchors.
class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  float minSize(int axis) const override { return totalMin_[axis]; }
  float preferredSize(int axis) const override { return totalPreferred_[axis]; }
  float flexibleSize(int axis) const override { return totalFlexible_[axis]; }
  std::uint64_t layoutInputs() const override {
    LayoutDigest d;
    d.Add(padding.left, padding.right, padding.top, padding.bottom, childAlignment);
    AddLayoutInputs(d);
    return d.value();
  }

 protected:
  /// Adds the fields of the kind of group.
  virtual void AddLayoutInputs(LayoutDigest& d) const {}
  RectTransform* rectTransform() const;
  /// Collects the children to place (at the start of the horizontal pass).
  void CollectChildren();
  const std::vector<RectTransform*>& rectChildren() const { return children_; }
  void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
  /// 0 for start, 0.5 for middle, 1 for end along `axis` (x: left to right, y: top to bottom).
  float AlignmentOnAxis(int axis) const;
  /// Where content of `requiredSpace` (without padding) starts along `axis`, from the top-left.
  float GetStartOffset(int axis, float requiredSpace) const;
  /// Puts `child` at `pos` from the top-left along `axis`, `size` long.
  static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
  /// Puts `child` at `pos` from the top-left along `axis`, keeping its size.
  static void SetChildAlongAxis(RectTransform& child, int axis, float pos);

  template <class T>
  static void DescribeLayoutGroup(FieldSet<T>& f);

 private:
  std::vector<RectTransform*> children_;
  glm::vec2 totalMin_{0.f}, totalPreferred_{0.f}, totalFlexible_{0.f};
};

template <class T>
void LayoutGroup::DescribeLayoutGroup(FieldSet<T>& f) {
  f.Custom(
      "padding",
      [](T& g, const json& j, std::string& error) {
        if (!j.is_array() || j.size() != 4) {
          error = "padding is [left, right, top, bottom]";
          return false;
        }
        g.padding = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
        return true;
      },
      [](const T& g) { return json::array({g.padding.left, g.padding.right, g.padding.top, g.padding.bottom}); });
  f.Field("childAlignment", static_cast<TextAnchor T::*>(&LayoutGroup::childAlignment));
}

}  // namespace tl
