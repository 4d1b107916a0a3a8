/*
 * Binds a UI slider to the volume level of one audio group. Enabling the component copies the
 * manager's level into the slider, then subscribes a listener that sends later movements back to
 * the manager.
 */
#include "game/audio/audio_slider.hpp"

#include "game/audio/audio_manager.hpp"

TL_REGISTER_COMPONENT(Quillmere::AudioPooling::AudioSlider);

namespace Quillmere::AudioPooling {

void AudioSlider::Describe(tl::FieldSet<AudioSlider>& f) {
  f.Field("type", static_cast<AudioComponentSettingType AudioSlider::*>(&AudioComponent::type));
}

void AudioSlider::FindSlider() {
  if (slider) return;
  slider = GetComponent<tl::Slider>();
  if (slider) {
    slider->SetMinValue(kMinValue);
    slider->SetMaxValue(kMaxValue);
  }
}

void AudioSlider::Awake() { FindSlider(); }

void AudioSlider::OnEnable() {
  FindSlider();
  AudioManager* manager = AudioManager::Instance();
  if (!slider || !manager) return;
  // Listeners go before the value is set, so showing the stored level cannot write it back through
  // an earlier subscription.
  slider->onValueChanged.RemoveAllListeners();
  slider->SetValue(manager->GetVolumeLevelSetting(type));
  const AudioComponentSettingType group = type;
  // Captures the group by value and looks the manager up per call, so it depends on neither
  // object's lifetime.
  slider->onValueChanged.AddListener([group](float value) {
    if (AudioManager* m = AudioManager::Instance()) m->SetVolumeLevelSetting(group, value);
  });
}

}  // namespace Quillmere::AudioPooling
