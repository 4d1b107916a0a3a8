#pragma once
#include <glm/vec2.hpp>

#include "engine/assets/loaded_asset.hpp"
#include "engine/audio/audio_clip.hpp"
#include "game/audio/audio_types.hpp"
#include "game/audio/sound_type.hpp"

namespace Quillmere::AudioPooling {

/// One sound: which clip, how loud, how it loops and where it is heard. Found by `soundType`.
struct AudioData {
  bool enableAudioData = true;           ///< a disabled entry is never found
  tl::AudioClipPtr audioClip;            ///< shipped with the build; used before any download
  tl::AssetReference audioClipAssetRef;  ///< downloaded from here when `audioClip` is empty
  SoundType soundType = SoundType::None;
  bool preDownloadClip = false;   ///< loaded as soon as the run's set is chosen
  bool playInLowSettings = true;  ///< a positional sound is played flat
  float volumeScale = 1.f;        ///< the player's volume, 0..1
  bool loop = false;
  float pitch = 1.f;
  float spatialBlend = 0.f;  ///< 0 flat, above 0 positional
  float dopplerLevel = 1.f;
  int spread = 0;  ///< degrees
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  glm::vec2 minMaxDistance{0.f, 0.f};  ///< world units; 0 takes the player's defaults
  TransitionMode transitionMode = TransitionMode::Swift;
  float transitionDelay = 0.f;  ///< s waited after the clip ends, when above 0.1
  float fadeDuration = 0.f;     ///< s
};

}  // namespace Quillmere::AudioPooling
