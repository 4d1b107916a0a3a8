/*
 * Shared steps for layout groups: gathering the children to place, storing the group's own totals
 * per axis, and turning offsets from the top-left corner into anchored positions. The totals
 * stored here are what the group reports to its parent as a layout element.
 */
#include "engine/ui/layout_group.hpp"

#include "engine/ui/layout_element.hpp"
#include "engine/ui/rect_transform.hpp"

namespace tl {

RectTransform* LayoutGroup::rectTransform() const { return transform()->AsRectTransform(); }

void LayoutGroup::CollectChildren() {
  children_.clear();
  for (Transform* t : transform()->children()) {
    RectTransform* rt = t->AsRectTransform();
    GameObject* go = t->gameObject();
    if (!rt || !go->activeInHierarchy() || go->IsDestroying()) continue;
    bool ignored = false;
    for (LayoutElement* e : go->GetComponents<LayoutElement>()) ignored = ignored || (e->isActiveAndEnabled() && e->ignoreLayout);
    if (!ignored) children_.push_back(rt);
  }
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
  totalMin_[axis] = min;
  totalPreferred_[axis] = preferred;
  totalFlexible_[axis] = flexible;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
  const int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpace) const {
  const float required = requiredSpace + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  const float available = rectTransform()->rect().size()[axis];
  // With 200 available, padding 10 + 10 and 100 required, the surplus is 80, and middle alignment
  // starts at 10 + 40 = 50. A negative surplus makes centred content overflow on both sides.
  const float surplus = available - required;
  return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  glm::vec2 sd = child.sizeDelta();
  sd[axis] = size;
  child.SetAnchors({0.f, 1.f}, {0.f, 1.f});
  // Must come before the position, since the other overload reads the size back from sizeDelta.
  child.SetSizeDelta(sd);
  SetChildAlongAxis(child, axis, pos);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) {
  child.SetAnchors({0.f, 1.f}, {0.f, 1.f});
  const float size = child.sizeDelta()[axis];
  glm::vec2 ap = child.anchoredPosition();
  // Local y points up, hence the negation. For pos 10, size 40 and pivot 0.25, x is 10 + 10 = 20
  // and y is -10 - 30 = -40.
  ap[axis] = axis == 0 ? pos + size * child.pivot()[axis] : -pos - size * (1.f - child.pivot()[axis]);
  child.SetAnchoredPosition(ap);
}

}  // namespace tl
