/*
 * Measures and places children in a line for both rows and columns. On each axis CalcAlongAxis
 * totals the children's sizes, and SetChildrenAlongAxis later shares out the real size using those
 * totals, so it must run second. Along the line sizes add up; across it the largest child counts
 * and each child is placed on its own.
 */
#include "engine/ui/horizontal_or_vertical_layout_group.hpp"

#include <algorithm>

#include "engine/ui/layout_utility.hpp"
#include "engine/ui/rect_transform.hpp"

namespace tl {

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform& child, int axis, bool controlSize, bool forceExpand,
                                                     float& min, float& preferred, float& flexible) const {
  if (controlSize) {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  } else {
    // A child whose size is not controlled has equal minimum and preferred sizes, so it is never
    // squeezed.
    min = preferred = child.sizeDelta()[axis];
    flexible = 0;
  }
  // Forced expansion gives a child at least one share of spare space but keeps a larger flexible
  // size.
  if (forceExpand) flexible = std::max(flexible, 1.f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  const float padding = static_cast<float>(axis == 0 ? this->padding.horizontal() : this->padding.vertical());
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
  // True across the line: the vertical axis of a row or the horizontal axis of a column.
  const bool alongOtherAxis = isVertical != (axis == 1);
  for (RectTransform* child : rectChildren()) {
    float min, preferred, flexible;
    GetChildSizes(*child, axis, control, expand, min, preferred, flexible);
    if (alongOtherAxis) {
      totalMin = std::max(min + padding, totalMin);
      totalPreferred = std::max(preferred + padding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing;
      totalPreferred += preferred + spacing;
      totalFlexible += flexible;
    }
  }
  if (!alongOtherAxis && !rectChildren().empty()) {
    // The loop added a spacing after every child; the last has no neighbour to be kept from.
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  SetLayoutInputForAxis(totalMin, std::max(totalMin, totalPreferred), totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  const float size = rectTransform()->rect().size()[axis];
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  const float alignment = AlignmentOnAxis(axis);
  const bool alongOtherAxis = isVertical != (axis == 1);
  const float padding = static_cast<float>(axis == 0 ? this->padding.horizontal() : this->padding.vertical());
  if (alongOtherAxis) {
    const float inner = size - padding;
    for (RectTransform* child : rectChildren()) {
      float min, preferred, flexible;
      GetChildSizes(*child, axis, control, expand, min, preferred, flexible);
      // With inner 100, minimum 20 and preferred 60, a child gets 60 if it is not flexible and 100
      // if it is.
      const float required = std::clamp(inner, min, flexible > 0 ? size : preferred);
      const float start = GetStartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(*child, axis, start, required);
      } else {
        // The child keeps its size and moves within its slot: a slot of 100, a child of 40 and
        // alignment 0.5 shift it by 30.
        SetChildAlongAxis(*child, axis, start + (required - child->sizeDelta()[axis]) * alignment);
      }
    }
    return;
  }
  float pos = static_cast<float>(axis == 0 ? this->padding.left : this->padding.top);
  float flexibleMultiplier = 0;
  const float surplus = size - preferredSize(axis);
  if (surplus > 0) {
    if (flexibleSize(axis) == 0) {
      // Nobody takes the surplus, so the whole block is aligned instead. Padding is removed
      // because the offset is asked for the children's extent alone.
      pos = GetStartOffset(axis, preferredSize(axis) - padding);
    } else if (flexibleSize(axis) > 0) {
      // Space per unit of flexible size: a surplus of 60 over a total of 3 gives 20, so a child
      // with flexible 2 grows by 40.
      flexibleMultiplier = surplus / flexibleSize(axis);
    }
  }
  float minMaxLerp = 0;
  // Equal totals would divide by zero; leaving the factor at 0 is then enough, as there is nothing
  // to blend.
  if (minSize(axis) != preferredSize(axis)) {
    // The same fraction applies to every child: totals of 100 and 200 in a size of 150 give 0.5,
    // so a child ranging from 20 to 60 gets 40. With a surplus it is 1, and flexible space comes
    // on top of preferred sizes.
    minMaxLerp = std::clamp((size - minSize(axis)) / (preferredSize(axis) - minSize(axis)), 0.f, 1.f);
  }
  for (RectTransform* child : rectChildren()) {
    float min, preferred, flexible;
    GetChildSizes(*child, axis, control, expand, min, preferred, flexible);
    const float childSize = min + (preferred - min) * minMaxLerp + flexible * flexibleMultiplier;
    if (control) {
      SetChildAlongAxis(*child, axis, pos, childSize);
    } else {
      SetChildAlongAxis(*child, axis, pos + (childSize - child->sizeDelta()[axis]) * alignment);
    }
    // Advances by the slot, not by the child's own size, so an uncontrolled child still takes up
    // its share.
    pos += childSize + spacing;
  }
}

}  // namespace tl
