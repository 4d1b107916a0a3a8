#pragma once
#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/audio/audio_types.hpp"

namespace Quillmere::AudioPooling {

/// A settings control bound to one group of the sound manager.
class AudioComponent : public tl::Component {
 public:
  AudioComponentSettingType type = AudioComponentSettingType::Master;

  static void Describe(tl::FieldSet<AudioComponent>& f);
};

}  // namespace Quillmere::AudioPooling
