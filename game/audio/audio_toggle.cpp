/*
 * Binds a UI toggle to the on/off state of one audio group: enabling it shows the manager's state,
 * and later changes go back to the manager.
 */
#include "game/audio/audio_toggle.hpp"

#include "game/audio/audio_manager.hpp"

TL_REGISTER_COMPONENT(Quillmere::AudioPooling::AudioToggle);

namespace Quillmere::AudioPooling {

void AudioToggle::Describe(tl::FieldSet<AudioToggle>& f) {
  f.Field("type", static_cast<AudioComponentSettingType AudioToggle::*>(&AudioComponent::type));
}

void AudioToggle::Awake() { toggle = GetComponent<tl::Toggle>(); }

void AudioToggle::OnEnable() {
  if (!toggle) toggle = GetComponent<tl::Toggle>();
  AudioManager* manager = AudioManager::Instance();
  if (!toggle || !manager) return;
  // Removes just this component's own listener, leaving others on the toggle alone. Doing so
  // before SetIsOn keeps the refresh from reaching the manager, and re-enabling does not stack
  // listeners.
  if (listener_) toggle->onValueChanged.RemoveListener(listener_);
  toggle->SetIsOn(manager->GetVolumeIsOn(type));
  const AudioComponentSettingType group = type;
  listener_ = toggle->onValueChanged.AddListener([group](bool on) {
    if (AudioManager* m = AudioManager::Instance()) m->SetVolumeIsOn(group, on);
  });
}

}  // namespace Quillmere::AudioPooling
