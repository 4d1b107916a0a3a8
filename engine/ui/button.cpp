/*
 * Turns a pointer click into the onClick event, dropping it while the button is inactive, disabled
 * or not interactable.
 */
#include "engine/ui/button.hpp"

namespace tl {

TL_REGISTER_COMPONENT(Button);

void Button::Describe(FieldSet<Button>& f) { DescribeSelectable(f); }

void Button::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Raise();
}

}  // namespace tl
