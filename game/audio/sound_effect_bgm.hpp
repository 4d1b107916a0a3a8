#pragma once
#include "game/audio/sound_effect.hpp"

namespace Quillmere::AudioPooling {

/// The music player: a player whose routine first waits while it is paused (music asked for while
/// the music setting is off starts when it is switched on), and whose stop never chains on to the
/// next track.
class SoundEffectBGM : public SoundEffect {
 public:
  bool musicFadeInEnabled = false;
  bool musicFadeOutEnabled = false;
  bool musicFadeOutUpdate = false;
  float waitForFadeOutSec = 0.f;

  void PlaySource(const AudioData* data, LocalAction onLocal, bool autoPlay) override;
  void StopSource() override;

 protected:
  tl::Routine StartPlaying() override;
};

}  // namespace Quillmere::AudioPooling
