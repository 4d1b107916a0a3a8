#pragma once
#include "game/screens/custom_button.hpp"

/// A custom button whose icon grows while the pointer is over it.
class PressedAnimButton : public CustomButton {
 public:
  static constexpr float kIconHoverScale = 1.2f;

  tl::Ref<tl::RectTransform> rectTransIcon;

  static void Describe(tl::FieldSet<PressedAnimButton>& f);

  void OnPointerEnter(tl::PointerEventData& data) override;
  void OnPointerUp(tl::PointerEventData& data) override;
  void OnPointerExit(tl::PointerEventData& data) override;
};
