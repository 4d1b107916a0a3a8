/*
 * Turns the toolkit button's click into this control's own onClick, limited by the shared
 * cool-down. An accepted click starts the cool-down, and its notifications come back through
 * OnGlobalCoolDownAction to block and free the toolkit button.
 */
#include "game/screens/custom_button_normal.hpp"

#include "game/frame/cool_down_timer.hpp"
#include "game/screens/click_sound.hpp"

TL_REGISTER_COMPONENT(CustomButtonNormal);

void CustomButtonNormal::Awake() {
  CustomUISelectable::Awake();
  if (!button) button = GetComponent<tl::Button>();
  if (tl::Button* b = button.Get()) clickSubscription_ = b->onClick.Subscribe([this] { OnButtonClick(); });
}

void CustomButtonNormal::OnEnable() {
  CustomUISelectable::OnEnable();
  isSelectedUI = false;
}

void CustomButtonNormal::SetInteractable(bool flag) {
  if (tl::Button* b = button.Get()) b->SetInteractable(flag);
  CustomUISelectable::SetInteractable(flag);
}

void CustomButtonNormal::OnGlobalCoolDownAction(bool flag) {
  // Blocked while a cool-down runs; freed at its end unless it was made non-interactable.
  if (tl::Button* b = button.Get()) b->SetInteractable(flag && isInteractable);
}

void CustomButtonNormal::OnButtonClick() {
  CoolDownTimer* coolDown = doubleClickCoolDown();
  if (coolDown) {
    if (!coolDown->IsCoolDownComplete()) return;
    // Started before the listeners run, so a listener that triggers another click meets a
    // cool-down already under way.
    coolDown->StartCoolDown();
  }
  if (isButtonSelectable) {
    isSelectedUI = true;
  } else {
    ToggleGraphicsWhenSelect(true);
  }
  onClick.Raise();
  if (canPlayDefaultAudio) ClickSound::Play();
}
