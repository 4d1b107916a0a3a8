#pragma once
#include "engine/core/event.hpp"
#include "engine/ui/toggle.hpp"
#include "game/audio/audio_component.hpp"

namespace Quillmere::AudioPooling {

/// A toggle that shows its group's on/off state and switches it. It does not write the user
/// settings file.
class AudioToggle : public AudioComponent {
 public:
  tl::Ref<tl::Toggle> toggle;

  static void Describe(tl::FieldSet<AudioToggle>& f);
  void Awake() override;
  void OnEnable() override;

 private:
  tl::Event<bool>::ListenerId listener_ = 0;
};

}  // namespace Quillmere::AudioPooling
