#pragma once
#include "engine/ui/horizontal_or_vertical_layout_group.hpp"

namespace tl {

/// Places its children in a column, top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInput(int axis) override;
  void SetLayout(int axis) override;

  static void Describe(FieldSet<VerticalLayoutGroup>& f);
};

}  // namespace tl
