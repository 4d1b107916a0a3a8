/*
 * Turns a button into a progress display and back. ToggleFillAnim sets isAnimStarted, and while
 * that is true the input overrides below swallow their events before CustomButton sees them. The
 * caller moves the fill through ShowFilledProgress and must toggle off to get the label and input
 * back.
 */
#include "game/screens/progress_anim_button.hpp"

#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"

TL_REGISTER_COMPONENT(ProgressAnimButton);

void ProgressAnimButton::ToggleFillAnim(bool toShow, const std::string& content) {
  // Written to the field directly, because SetInteractable does nothing while the animation flag
  // is set. Ending the progress makes the button interactable again.
  isInteractable = !toShow;
  isAnimStarted = toShow;
  tl::Text* label = text.Get();
  if (toShow) {
    if (!content.empty() && label) {
      oldDisplayTxt = label->text;
      label->text = content;
    }
    ShowFilledProgress(0.f);
    if (label) label->color = txtColor.highlightedColor;
    return;
  }
  // Empty means no replacement text was set, so the label is left alone.
  if (!oldDisplayTxt.empty()) {
    if (label) label->text = oldDisplayTxt;
    oldDisplayTxt.clear();
  }
  if (label) label->color = txtColor.normalColor;
}

void ProgressAnimButton::ShowFilledProgress(float amount) {
  if (tl::UiImage* img = image.Get()) img->SetFillAmount(amount);
}

void ProgressAnimButton::SetInteractable(bool flag) {
  // A call made during progress is dropped, not remembered for later.
  if (!isAnimStarted) CustomButton::SetInteractable(flag);
}

void ProgressAnimButton::OnButtonClick() {
  if (!isAnimStarted) CustomButton::OnButtonClick();
}

void ProgressAnimButton::OnPointerDown(tl::PointerEventData& data) {
  if (!isAnimStarted) CustomButton::OnPointerDown(data);
}

void ProgressAnimButton::OnPointerUp(tl::PointerEventData& data) {
  if (!isAnimStarted) CustomButton::OnPointerUp(data);
}

void ProgressAnimButton::OnPointerEnter(tl::PointerEventData& data) {
  if (!isAnimStarted) CustomButton::OnPointerEnter(data);
}

void ProgressAnimButton::OnPointerExit(tl::PointerEventData& data) {
  if (!isAnimStarted) CustomButton::OnPointerExit(data);
}
