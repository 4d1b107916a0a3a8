#pragma once
#include "engine/ui/rect_transform.hpp"
#include "game/screens/custom_button_normal.hpp"

/// A custom button that shrinks while pressed and springs back with a punch when released over it.
class CustomButton : public CustomButtonNormal {
 public:
  static constexpr float kPressedScale = 0.9f;
  static constexpr float kScaleSeconds = 0.2f;  // s, unscaled
  static constexpr float kPunch = 0.1f;         // added to the scale on each axis
  static constexpr int kPunchVibrato = 10;
  static constexpr float kPunchElasticity = 0.1f;

  /// The rectangle that is scaled; the control's own when not set.
  tl::Ref<tl::RectTransform> rectTransMain;

  static void Describe(tl::FieldSet<CustomButton>& f) { DescribeCustomButton(f); }

  void Awake() override;
  void OnPointerDown(tl::PointerEventData& data) override;
  void OnPointerUp(tl::PointerEventData& data) override;
  void OnPointerExit(tl::PointerEventData& data) override;
  void OnDestroy() override;

 protected:
  template <class T>
  static void DescribeCustomButton(tl::FieldSet<T>& f) {
    DescribeButton(f);
    f.Ref("rectTransMain", static_cast<tl::Ref<tl::RectTransform> T::*>(&CustomButton::rectTransMain));
  }
  /// Scales `rect` to `scale` on each axis over `seconds` of unscaled time, replacing its scale tweens.
  static void ScaleTo(tl::RectTransform* rect, float scale, float seconds);
};
