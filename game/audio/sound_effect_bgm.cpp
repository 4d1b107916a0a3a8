/*
 * Adapts the base player to music by waiting out a pause before the base routine starts and by
 * dropping both completion actions before a stop.
 */
#include "game/audio/sound_effect_bgm.hpp"

#include "engine/prefab/component_registry.hpp"

TL_REGISTER_COMPONENT(Quillmere::AudioPooling::SoundEffectBGM);

namespace Quillmere::AudioPooling {

void SoundEffectBGM::PlaySource(const AudioData* data, LocalAction onLocal, bool autoPlay) {
  musicFadeInEnabled = false;
  musicFadeOutEnabled = false;
  musicFadeOutUpdate = false;
  waitForFadeOutSec = 0.f;
  SoundEffect::PlaySource(data, std::move(onLocal), autoPlay);
}

void SoundEffectBGM::StopSource() {
  mOnLocalAction = nullptr;
  mOnGlobalAction = nullptr;
  SoundEffect::StopSource();
}

tl::Routine SoundEffectBGM::StartPlaying() {
  auto unpaused = [this] { return !musicPaused; };
  // The base routine skips the sound when musicPaused is set and goes on to complete, so the wait
  // must come first.
  if (musicPaused) co_await tl::WaitUntil(unpaused);
  co_await SoundEffect::StartPlaying();
}

}  // namespace Quillmere::AudioPooling
