#pragma once
#include "engine/core/event.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"

namespace tl {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

/// A value in [minValue, maxValue] shown by a fill (stretched from its parent's start to the value)
/// and a handle (placed at the value in its parent). Pressing or dragging sets the value under the
/// pointer.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
 public:
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  Event<float> onValueChanged;

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool v);

  float value() const { return value_; }
  /// Clamped to the range (and rounded with `wholeNumbers`); raises `onValueChanged` when it changed.
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  /// The value as a fraction of the range, 0..1.
  float normalizedValue() const;
  void SetNormalizedValue(float v);

  void OnEnable() override;
  void OnPointerDown(PointerEventData& data) override;
  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;

  static void Describe(FieldSet<Slider>& f);

 private:
  void Set(float v, bool notify);
  float Clamp(float v) const;
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& data);
  int axis() const;
  bool reversed() const;

  float minValue_ = 0, maxValue_ = 1, value_ = 0;
  bool wholeNumbers_ = false;
};

}  // namespace tl
