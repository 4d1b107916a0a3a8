/*
 * Runs the shared row-or-column layout as a row, collecting the children in the horizontal pass so
 * the vertical pass can reuse them.
 */
#include "engine/ui/horizontal_layout_group.hpp"

namespace tl {

TL_REGISTER_COMPONENT(HorizontalLayoutGroup);

void HorizontalLayoutGroup::Describe(FieldSet<HorizontalLayoutGroup>& f) { DescribeHorizontalOrVertical(f); }

void HorizontalLayoutGroup::CalculateLayoutInput(int axis) {
  if (axis == 0) CollectChildren();
  CalcAlongAxis(axis, false);
}

void HorizontalLayoutGroup::SetLayout(int axis) { SetChildrenAlongAxis(axis, false); }

}  // namespace tl
