/*
 * Awake looks up the toggle, and the enabled period holds a subscription to its changes. Enabling
 * doesn't apply the toggle's current state, so the bound object keeps its own until the first
 * change.
 */
#include "game/scenery/sprite_disabler.hpp"

#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/toggle.hpp"

TL_REGISTER_COMPONENT(SpriteDisabler);

void SpriteDisabler::Describe(tl::FieldSet<SpriteDisabler>& f) { f.Ref("wave", &SpriteDisabler::wave); }

void SpriteDisabler::Awake() {
  waveToggle = GetComponent<tl::Toggle>();
  if (!waveToggle) tl::Log::Warn("SpriteDisabler on \"", name(), "\" has no Toggle on its object");
}

void SpriteDisabler::OnEnable() {
  if (tl::Toggle* toggle = waveToggle.Get()) {
    toggled = toggle->onValueChanged.Subscribe([this](bool) { ToggleWave(wave.Get()); });
  }
}

// Replacing the subscription with an empty one drops the old one, whose callback captures this
// component.
void SpriteDisabler::OnDisable() { toggled = {}; }

void SpriteDisabler::ToggleWave(tl::Transform* t) {
  const tl::Toggle* toggle = waveToggle.Get();
  if (!t || !toggle) return;
  t->gameObject()->SetActive(toggle->isOn());
}
