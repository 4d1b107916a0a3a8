#pragma once
#include "engine/ui/horizontal_or_vertical_layout_group.hpp"

namespace tl {

/// Places its children in a row, left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInput(int axis) override;
  void SetLayout(int axis) override;

  static void Describe(FieldSet<HorizontalLayoutGroup>& f);
};

}  // namespace tl
