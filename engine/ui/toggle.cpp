/*
 * Holds an on/off state, shows it through a graphic's alpha and keeps it in step with an optional
 * group. group_ is the group asked for, registeredIn_ the one joined; OnEnable brings the second
 * in line with the first and OnDisable leaves it. Clicks and setters meet in Set, where the joined
 * group may overrule the new state.
 */
#include "engine/ui/toggle.hpp"

#include "engine/ui/toggle_group.hpp"

namespace tl {

TL_REGISTER_COMPONENT(Toggle);

void Toggle::Describe(FieldSet<Toggle>& f) {
  DescribeSelectable(f);
  f.Ref("graphic", &Toggle::graphic);
  f.Ref("group", &Toggle::group_);
  f.Field("isOn", &Toggle::isOn_);
}

void Toggle::SetGroup(ToggleGroup* group) {
  group_ = group;
  if (isActiveAndEnabled()) OnEnable();
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  ToggleGroup* want = group_.Get();
  if (registeredIn_.Get() != want) {
    if (ToggleGroup* old = registeredIn_.Get()) old->Unregister(this);
    registeredIn_ = want;
    if (want) want->Register(this);
  }
  if (want && isOn_ && want->isActiveAndEnabled()) want->NotifyToggleOn(this);
  ShowGraphic();
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = registeredIn_.Get()) g->Unregister(this);
  registeredIn_ = nullptr;
  Selectable::OnDisable();
}

void Toggle::Start() { ShowGraphic(); }

void Toggle::Set(bool value, bool notify) {
  const bool before = isOn_;
  // Stored before the group is asked, because AnyTogglesOn reads this toggle too and would
  // otherwise still count it as on.
  isOn_ = value;
  ToggleGroup* g = registeredIn_.Get();
  if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      // The group keeps one on: switching its last toggle off is refused.
      isOn_ = true;
      g->NotifyToggleOn(this, notify);
    }
  }
  ShowGraphic();
  // A refused switch-off ends with the state it began with, so it raises nothing.
  if (notify && isOn_ != before) onValueChanged.Raise(isOn_);
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.Get()) g->CrossFadeAlpha(isOn_ ? 1.f : 0.f, 0.f);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

}  // namespace tl
