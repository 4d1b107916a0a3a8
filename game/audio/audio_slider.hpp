#pragma once
#include "engine/ui/slider.hpp"
#include "game/audio/audio_component.hpp"

namespace Quillmere::AudioPooling {

/// A slider over 0.0001..1 that shows its group's level and sets it as it moves. It does not write
/// the user settings file.
class AudioSlider : public AudioComponent {
 public:
  static constexpr float kMinValue = 0.0001f;
  static constexpr float kMaxValue = 1.f;

  tl::Ref<tl::Slider> slider;

  static void Describe(tl::FieldSet<AudioSlider>& f);
  void Awake() override;
  void OnEnable() override;

 private:
  void FindSlider();
};

}  // namespace Quillmere::AudioPooling
