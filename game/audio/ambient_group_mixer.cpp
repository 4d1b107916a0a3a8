/*
 * Points the ambient group at the lobby's or the run's sounds; the manager gives back its cached
 * clips before each switch, so a new set starts with an empty cache.
 */
#include "game/audio/ambient_group_mixer.hpp"

#include "game/audio/audio_manager.hpp"

namespace Quillmere::AudioPooling {

void AmbientGroupMixer::Init() {
  // A list that is already filled is kept, and isOn with it.
  if (!audioDataList.empty()) return;
  audiosActive.clear();
  if (audioCollection) audioDataList = audioCollection->audioEntities;
  isOn = true;
}

void AmbientGroupMixer::SetMainMenuCollection() {
  if (AudioManager* manager = owner()) manager->ReleaseCachedClips();
  SetAudioCollection(audioCollection);
}

void AmbientGroupMixer::SetInGameCollection() {
  AudioManager* manager = owner();
  if (manager) manager->ReleaseCachedClips();
  SetAudioCollection(inGameCollection);
  if (!manager || !inGameCollection) return;
  for (const AudioData& data : inGameCollection->audioEntities) {
    if (data.preDownloadClip) manager->RequestClip(data);
  }
}

}  // namespace Quillmere::AudioPooling
