/*
 * Turns pointer, selection and interaction flags into one visible state and fades the target
 * graphic to that state's colour. Event handlers change a flag and call RefreshState, which
 * derives the state anew and does nothing if it is already shown. Update compares the states each
 * frame to catch changes that arrive without an event. The colour block's reader and writer handle
 * its JSON form.
 */
#include "engine/ui/selectable.hpp"

#include "engine/ui/canvas_group.hpp"
#include "engine/ui/event_system.hpp"

namespace tl {

// Returns a reference into this block, so it is valid only as long as the block is.
const Color& ColorBlock::ForState(SelectionState state) const {
  switch (state) {
    case SelectionState::Highlighted: return highlightedColor;
    case SelectionState::Pressed: return pressedColor;
    case SelectionState::Selected: return selectedColor;
    case SelectionState::Disabled: return disabledColor;
    case SelectionState::Normal: break;
  }
  return normalColor;
}

bool ReadColorBlock(const json& j, ColorBlock& block, std::string& error) {
  if (!j.is_object()) {
    error = "a colour block is an object";
    return false;
  }
  // Works on a copy so that an unknown key leaves the caller's block untouched; keys that are
  // absent keep their earlier values.
  ColorBlock b = block;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k == "normalColor") b.normalColor = it->get<Color>();
    else if (k == "highlightedColor") b.highlightedColor = it->get<Color>();
    else if (k == "pressedColor") b.pressedColor = it->get<Color>();
    else if (k == "selectedColor") b.selectedColor = it->get<Color>();
    else if (k == "disabledColor") b.disabledColor = it->get<Color>();
    else if (k == "colorMultiplier") b.colorMultiplier = it->get<float>();
    else if (k == "fadeDuration") b.fadeDuration = it->get<float>();
    else {
      error = "unknown colour block key \"" + k + "\"";
      return false;
    }
  }
  block = b;
  return true;
}

json WriteColorBlock(const ColorBlock& b) {
  return {{"normalColor", b.normalColor},     {"highlightedColor", b.highlightedColor},
          {"pressedColor", b.pressedColor},   {"selectedColor", b.selectedColor},
          {"disabledColor", b.disabledColor}, {"colorMultiplier", b.colorMultiplier},
          {"fadeDuration", b.fadeDuration}};
}

void Selectable::SetInteractable(bool value) {
  if (interactable_ == value) return;
  // Stored before the selection is dropped, so a refresh triggered on the way already sees the
  // control as disabled.
  interactable_ = value;
  if (!value) {
    EventSystem* es = EventSystem::current();
    if (es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
  }
  RefreshState(false);
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(*gameObject()); }

// The order sets the priority: a control that is both selected and under the pointer shows
// Selected, and a held one stays Pressed after the pointer leaves.
SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() {
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { RefreshState(true); }

void Selectable::OnDisable() {
  // Cleared so that a control disabled in mid-press does not come back pressed or highlighted.
  pointerInside_ = pointerDown_ = hasSelection_ = false;
  if (transition == SelectableTransition::ColorTint && targetGraphic) targetGraphic->CrossFadeColor(Color::White(), 0);
  shownOnce_ = false;
}

void Selectable::Update() {
  // Canvas groups above may switch interaction without telling the control.
  if (currentSelectionState() != shown_) RefreshState(false);
}

void Selectable::RefreshState(bool instant) {
  const SelectionState state = currentSelectionState();
  if (shownOnce_ && state == shown_ && !instant) return;
  // Recorded even when no tint follows; otherwise Update would find a difference and refresh on
  // every frame.
  shown_ = state;
  shownOnce_ = true;
  if (transition != SelectableTransition::ColorTint || !targetGraphic) return;
  Color c = colors.ForState(state);
  const float k = colors.colorMultiplier;
  // Alpha is scaled as well, so a multiplier of 2 turns an alpha of 0.5 into 1.
  c = {c.r * k, c.g * k, c.b * k, c.a * k};
  targetGraphic->CrossFadeColor(c, instant ? 0.f : colors.fadeDuration);
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  // Set before Select, so a refresh caused by the selection already yields Pressed and the
  // Selected colour does not flash.
  pointerDown_ = true;
  Select();
  RefreshState(false);
}

void Selectable::OnPointerUp(PointerEventData&) {
  // No interaction check here: a control disabled while held must still drop the flag.
  pointerDown_ = false;
  RefreshState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  RefreshState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  RefreshState(false);
}

void Selectable::OnSelect() {
  hasSelection_ = true;
  RefreshState(false);
}

void Selectable::OnDeselect() {
  hasSelection_ = false;
  RefreshState(false);
}

}  // namespace tl
