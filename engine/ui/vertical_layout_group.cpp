/*
 * Runs the shared horizontal-or-vertical layout code with its flag set to true, which makes a
 * column.
 */
#include "engine/ui/vertical_layout_group.hpp"

namespace tl {

TL_REGISTER_COMPONENT(VerticalLayoutGroup);

void VerticalLayoutGroup::Describe(FieldSet<VerticalLayoutGroup>& f) { DescribeHorizontalOrVertical(f); }

void VerticalLayoutGroup::CalculateLayoutInput(int axis) {
  // Axis 1 reuses the children collected here, so axis 0 has to be calculated first.
  if (axis == 0) CollectChildren();
  CalcAlongAxis(axis, true);
}

void VerticalLayoutGroup::SetLayout(int axis) { SetChildrenAlongAxis(axis, true); }

}  // namespace tl
