/*
 * Sets one side of its own rectangle per call to the minimum or preferred size that LayoutUtility
 * reports for that axis. Each axis has its own mode, and an unconstrained one leaves its side
 * alone.
 */
#include "engine/ui/content_size_fitter.hpp"

#include "engine/ui/layout_utility.hpp"
#include "engine/ui/rect_transform.hpp"

namespace tl {

TL_REGISTER_COMPONENT(ContentSizeFitter);

void ContentSizeFitter::Describe(FieldSet<ContentSizeFitter>& f) {
  f.Field("horizontalFit", &ContentSizeFitter::horizontalFit).Field("verticalFit", &ContentSizeFitter::verticalFit);
}

void ContentSizeFitter::SetLayout(int axis) {
  auto* rt = dynamic_cast<RectTransform*>(transform());
  const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  if (!rt || mode == FitMode::Unconstrained) return;
  const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis)
                                              : LayoutUtility::GetPreferredSize(*rt, axis);
  // The cast relies on Axis numbering horizontal 0 and vertical 1.
  rt->SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
}

}  // namespace tl
