/*
 * Connects the toggle on its own object to OnValueChanged once, in Awake; without a toggle there
 * it subscribes to nothing, and the handler's body is empty.
 */
#include "game/player/custom_stunt_toggle.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/toggle.hpp"

void CustomStuntToggle::Describe(tl::FieldSet<CustomStuntToggle>& f) { f.Field("stuntID", &CustomStuntToggle::stuntID); }
TL_REGISTER_COMPONENT(CustomStuntToggle);

void CustomStuntToggle::Awake() {
  toggle_ = GetComponent<tl::Toggle>();
  if (tl::Toggle* t = toggle_.Get()) subscription_ = t->onValueChanged.Subscribe([this](bool on) { OnValueChanged(on); });
}
