/*
 * Sets up the interface-sound group with one extra player for one-shot clips, then leaves the pool
 * itself to the base class; pausing and resuming act on the active players' audio sources
 * directly.
 */
#include "game/audio/sfx_group_mixer.hpp"

#include "game/audio/audio_manager.hpp"

namespace Quillmere::AudioPooling {

void SFXGroupMixer::Init() {
  if (AudioManager* manager = owner(); manager && !playOneShotSfx) {
    playOneShotSfx = manager->CreateNewAudioSource();
    if (SoundEffect* player = playOneShotSfx.Get()) {
      SetSouceToThis(player->audioSource.Get());
      SetParentToThis(player);
    }
  }
  BaseSFSGroupMixer::Init();
}

void SFXGroupMixer::PauseAllSFX() {
  DropDestroyedPlayers();
  for (auto& player : audiosActive) {
    tl::AudioSource* source = player->audioSource.Get();
    // The player's musicPaused stays false here, so the end test in SoundEffect::StartPlaying
    // holds as soon as the source stops reporting that it plays.
    if (source && source->isPlaying()) source->Pause();
  }
}

void SFXGroupMixer::ResumeAllSFX() {
  DropDestroyedPlayers();
  for (auto& player : audiosActive) {
    tl::AudioSource* source = player->audioSource.Get();
    if (source && !source->isPlaying()) source->UnPause();
  }
}

void SFXGroupMixer::PlayOneShot(SoundType type, float volumeScale) {
  const std::optional<AudioData> data = GetAudioDataFor(type);
  SoundEffect* player = playOneShotSfx.Get();
  if (!data || !data->audioClip || !player) return;
  tl::AudioSource* source = player->audioSource.Get();
  if (!source) return;
  source->SetEnabled(true);
  // The call's volume replaces the entry's and is not multiplied with it: for an entry at 0.5, a
  // call with 1 plays at 0.5 and a call with 0.8 plays at 0.8.
  source->PlayOneShot(data->audioClip, volumeScale == 1.f ? data->volumeScale : volumeScale);
}

}  // namespace Quillmere::AudioPooling
