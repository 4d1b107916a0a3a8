/*
 * Scales a separate icon to 1.2 on pointer enter and back to 1 on release or exit, and forwards
 * each event to CustomButton.
 */
#include "game/screens/pressed_anim_button.hpp"

TL_REGISTER_COMPONENT(PressedAnimButton);

void PressedAnimButton::Describe(tl::FieldSet<PressedAnimButton>& f) {
  DescribeCustomButton(f);
  f.Ref("rectTransIcon", &PressedAnimButton::rectTransIcon);
}

void PressedAnimButton::OnPointerEnter(tl::PointerEventData& data) {
  if (isInteractable) ScaleTo(rectTransIcon.Get(), kIconHoverScale, kScaleSeconds);
  CustomButton::OnPointerEnter(data);
}

void PressedAnimButton::OnPointerUp(tl::PointerEventData& data) {
  CustomButton::OnPointerUp(data);
  if (isInteractable) ScaleTo(rectTransIcon.Get(), 1.f, kScaleSeconds);
}

void PressedAnimButton::OnPointerExit(tl::PointerEventData& data) {
  // Not tied to isInteractable, so a button disabled while hovered does not keep its enlarged
  // icon.
  ScaleTo(rectTransIcon.Get(), 1.f, kScaleSeconds);
  CustomButton::OnPointerExit(data);
}
