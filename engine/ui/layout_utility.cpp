/*
 * Settles on one layout size for an object by polling its live layout elements. Minimum, preferred
 * and flexible sizes are resolved separately, so they may come from different components.
 */
#include "engine/ui/layout_utility.hpp"

#include <algorithm>
#include <limits>

#include "engine/ui/layout_element_interfaces.hpp"
#include "engine/ui/rect_transform.hpp"

namespace tl {

namespace {
template <class Get>
float Property(const RectTransform& rect, Get get) {
  float value = 0;
  // Starts at the lowest int so that the first element with an opinion is taken whatever its
  // priority. Given 120 and 80 at priority 0 and -1 at priority 1, the result is 120.
  int priority = std::numeric_limits<int>::min();
  for (auto& c : rect.gameObject()->components()) {
    if (!c->isActiveAndEnabled() || c->IsDestroying()) continue;
    const auto* e = dynamic_cast<const ILayoutElement*>(c.get());
    if (!e) continue;
    const float v = get(*e);
    if (v < 0) continue;
    if (e->layoutPriority() > priority) {
      priority = e->layoutPriority();
      value = v;
    } else if (e->layoutPriority() == priority) {
      value = std::max(value, v);
    }
  }
  return value;
}
}  // namespace

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
  return Property(rect, [axis](const ILayoutElement& e) { return e.minSize(axis); });
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
  // A minimum of 50 with a preferred size of 30 gives 50.
  return std::max(GetMinSize(rect, axis),
                  Property(rect, [axis](const ILayoutElement& e) { return e.preferredSize(axis); }));
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
  return Property(rect, [axis](const ILayoutElement& e) { return e.flexibleSize(axis); });
}

}  // namespace tl
