/*
 * Resizes its own rectangle, one axis per call (0 horizontal, 1 vertical), to keep the aspect
 * ratio. The modes where one side controls the other act only on the axis they drive, while the
 * parent modes ignore the axis and set both sides.
 */
#include "engine/ui/aspect_ratio_fitter.hpp"

#include "engine/ui/rect_transform.hpp"

namespace tl {

TL_REGISTER_COMPONENT(AspectRatioFitter);

void AspectRatioFitter::Describe(FieldSet<AspectRatioFitter>& f) {
  f.Field("aspectMode", &AspectRatioFitter::aspectMode).Field("aspectRatio", &AspectRatioFitter::aspectRatio);
}

void AspectRatioFitter::SetLayout(int axis) {
  auto* rt = dynamic_cast<RectTransform*>(transform());
  // The negated test also rejects a NaN ratio.
  if (!rt || !(aspectRatio > 0)) return;
  switch (aspectMode) {
    case AspectMode::None:
      return;
    case AspectMode::WidthControlsHeight:
      if (axis == 1) rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rt->rect().width / aspectRatio);
      return;
    case AspectMode::HeightControlsWidth:
      if (axis == 0) rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rt->rect().height * aspectRatio);
      return;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      auto parent = rt->parentRect();
      if (!parent) return;
      const glm::vec2 p = parent->size();
      // With anchors stretched over the parent, the size delta is the difference from the parent's
      // size, so a side left at zero matches it.
      rt->SetAnchors({0.f, 0.f}, {1.f, 1.f});
      rt->SetAnchoredPosition({0.f, 0.f});
      // For a 200x100 parent at ratio 1, fit sets x to -100 (100x100) and envelope sets y to 100
      // (200x200).
      glm::vec2 sizeDelta(0.f);
      // Fit keeps the side that is too long for the ratio; envelope the one that is too short.
      if ((p.y * aspectRatio < p.x) != (aspectMode == AspectMode::FitInParent)) {
        sizeDelta.y = p.x / aspectRatio - p.y;
      } else {
        sizeDelta.x = p.y * aspectRatio - p.x;
      }
      rt->SetSizeDelta(sizeDelta);
      return;
    }
  }
}

}  // namespace tl
