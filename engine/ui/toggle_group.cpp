/*
 * Keeps a list of toggles and switches the others off when one comes on. Toggles enter and leave
 * the list as they are enabled and disabled, and report through NotifyToggleOn. EnsureValidState
 * repairs the whole list at start and on later enables.
 */
#include "engine/ui/toggle_group.hpp"

#include <algorithm>

#include "engine/ui/toggle.hpp"

namespace tl {

TL_REGISTER_COMPONENT(ToggleGroup);

void ToggleGroup::Describe(FieldSet<ToggleGroup>& f) { f.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

void ToggleGroup::Register(Toggle* toggle) {
  // Dropping an earlier entry first keeps a toggle in the list once, now at the end.
  std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t.Get() == toggle; });
  toggles_.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
  std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t.Get() == toggle; });
}

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](const Ref<Toggle>& t) { return t && t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& t : toggles_) {
    if (t && t->isOn()) out.push_back(t.Get());
  }
  return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
  // Loops over a copy, since an event handler may enable or disable toggles and so change
  // toggles_.
  for (Ref<Toggle> t : std::vector<Ref<Toggle>>(toggles_)) {
    if (!t || t.Get() == toggle || !t->isOn()) continue;
    t->isOn_ = false;
    t->ShowGraphic();
    if (notify) t->onValueChanged.Raise(false);
  }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  const bool old = allowSwitchOff;
  // Toggle::Set refuses to switch the last one off unless this is set, so it is raised for the
  // loop and then restored.
  allowSwitchOff = true;
  for (Ref<Toggle> t : std::vector<Ref<Toggle>>(toggles_)) {
    if (t) t->Set(false, notify);
  }
  allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
  std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
  if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
    Toggle* first = toggles_.front().Get();
    first->isOn_ = true;
    first->ShowGraphic();
    NotifyToggleOn(first);
  }
  std::vector<Toggle*> on = ActiveToggles();
  // The earliest in list order stays on.
  if (on.size() > 1) NotifyToggleOn(on.front());
}

void ToggleGroup::Start() { EnsureValidState(); }

void ToggleGroup::OnEnable() {
  if (started()) EnsureValidState();
}

}  // namespace tl
