#pragma once
#include "engine/ui/layout_group.hpp"

namespace tl {

/// Places the children in a row or a column, `spacing` apart. With `childControlWidth/Height` it
/// sizes them from their layout sizes (between min and preferred as space allows, then flexible
/// shares of what is left); with `childForceExpand…` every child takes a share of spare space.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = true, childForceExpandHeight = true;
  bool childControlWidth = true, childControlHeight = true;

 protected:
  void AddLayoutInputs(LayoutDigest& d) const override {
    d.Add(spacing, childForceExpandWidth, childForceExpandHeight, childControlWidth, childControlHeight);
  }
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

  template <class T>
  static void DescribeHorizontalOrVertical(FieldSet<T>& f);

 private:
  void GetChildSizes(RectTransform& child, int axis, bool controlSize, bool forceExpand, float& min, float& preferred,
                     float& flexible) const;
};

template <class T>
void HorizontalOrVerticalLayoutGroup::DescribeHorizontalOrVertical(FieldSet<T>& f) {
  DescribeLayoutGroup(f);
  using G = HorizontalOrVerticalLayoutGroup;
  f.Field("spacing", static_cast<float T::*>(&G::spacing));
  f.Field("childForceExpandWidth", static_cast<bool T::*>(&G::childForceExpandWidth));
  f.Field("childForceExpandHeight", static_cast<bool T::*>(&G::childForceExpandHeight));
  f.Field("childControlWidth", static_cast<bool T::*>(&G::childControlWidth));
  f.Field("childControlHeight", static_cast<bool T::*>(&G::childControlHeight));
}

}  // namespace tl
