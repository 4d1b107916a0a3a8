/*
 * Keeps a number inside a range and shows it by moving the anchors of a fill and a handle. Apart
 * from loading a document, changes to the value go through Set, which clamps, stores, updates the
 * visuals and then raises the event. The range setters run it again on the current value. Pointer
 * input takes the opposite path: UpdateDrag turns a screen point into a fraction of the track, and
 * SetNormalizedValue maps it back onto the range.
 */
#include "engine/ui/slider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect_transform_utility.hpp"

namespace tl {

TL_REGISTER_COMPONENT(Slider);

void Slider::Describe(FieldSet<Slider>& f) {
  DescribeSelectable(f);
  f.Ref("fillRect", &Slider::fillRect)
      .Ref("handleRect", &Slider::handleRect)
      .Field("direction", &Slider::direction)
      .Field("minValue", &Slider::minValue_)
      .Field("maxValue", &Slider::maxValue_)
      .Field("wholeNumbers", &Slider::wholeNumbers_)
      .Field("value", &Slider::value_);
}

int Slider::axis() const {
  return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
}

bool Slider::reversed() const {
  return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

// NaN and infinity become minValue_. The bounds are sorted first because minValue_ may be the
// larger one, and std::clamp needs them in order.
float Slider::Clamp(float v) const {
  if (!std::isfinite(v)) v = minValue_;
  const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = std::clamp(v, lo, hi);
  // Rounding can leave the range, so the result is held to the whole numbers inside it: with 0.5
  // to 3.5, a value of 3.5 rounds to 4 and comes back to 3.
  if (wholeNumbers_) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
  return v;
}

void Slider::SetMinValue(float v) {
  minValue_ = v;
  Set(value_, true);
}

void Slider::SetMaxValue(float v) {
  maxValue_ = v;
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool v) {
  wholeNumbers_ = v;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero.
  if (maxValue_ == minValue_) return 0;
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float v) { SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(v, 0.f, 1.f)); }

void Slider::Set(float v, bool notify) {
  const float next = Clamp(v);
  const bool changed = next != value_;
  value_ = next;
  // Runs even when the value is unchanged, because a new minimum or maximum moves the same value
  // to another fraction.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Raise(value_);
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  Set(value_, false);  // values read from a document are clamped once all of them are in
}

void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  const int a = axis();
  if (RectTransform* fill = fillRect.Get()) {
    glm::vec2 lo = fill->anchorMin(), hi = fill->anchorMax();
    // A reversed fill grows from the far end: at 0.25 it spans 0.75 to 1. Anchors on the other
    // axis keep their values.
    if (reversed()) {
      lo[a] = 1 - n;
      hi[a] = 1;
    } else {
      lo[a] = 0;
      hi[a] = n;
    }
    fill->SetAnchors(lo, hi);
  }
  if (RectTransform* handle = handleRect.Get()) {
    glm::vec2 lo = handle->anchorMin(), hi = handle->anchorMax();
    lo[a] = hi[a] = reversed() ? 1 - n : n;
    handle->SetAnchors(lo, hi);
  }
}

void Slider::UpdateDrag(const PointerEventData& data) {
  // The value follows the pointer across the handle's parent (or the fill's when there is no handle).
  RectTransform* track = nullptr;
  if (handleRect) track = dynamic_cast<RectTransform*>(handleRect->parent());
  if (!track && fillRect) track = dynamic_cast<RectTransform*>(fillRect->parent());
  if (!track) return;
  auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, data.position);
  const Rect r = track->rect();
  const int a = axis();
  // A point that cannot be mapped, or a track without extent, leaves the value as it was.
  if (!local || r.size()[a] <= 0) return;
  float n = std::clamp((((*local)[a]) - r.min()[a]) / r.size()[a], 0.f, 1.f);
  if (reversed()) n = 1 - n;
  SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& data) {
  Selectable::OnPointerDown(data);
  if (IsInteractable()) UpdateDrag(data);
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Slider::OnDrag(PointerEventData& data) {
  if (IsInteractable()) UpdateDrag(data);
}

}  // namespace tl
