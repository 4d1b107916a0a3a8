/*
 * Keeps the level and on/off state of one audio group and writes them to its mixer parameter in
 * decibels. Both values are optionals filled from the user settings on first read and held from
 * then on, so later changes to the settings do not show up here; SetIsOn and SetLevel are the way
 * to change them. The group also holds the list of sounds that derived groups search.
 */
#include "game/audio/base_group_mixer.hpp"

#include <cmath>

#include "game/audio/audio_manager.hpp"
#include "game/frame/game_data_manager.hpp"

namespace Quillmere::AudioPooling {

namespace {
// Without a data manager the default settings apply, and the caller caches what it takes from
// them.
UserSettings CurrentSettings() {
  return GameDataManager::instance ? GameDataManager::instance->userSettings() : UserSettings{};
}
}  // namespace

float BaseGroupMixer::ClampLevel(float value) {
  if (!(value >= kMinLevel)) return kMinLevel;  // also catches NaN
  return value > kMaxLevel ? kMaxLevel : value;
}

bool BaseGroupMixer::IsOn() {
  if (!isOn) {
    const UserSettings settings = CurrentSettings();
    if (id == "BGM") {
      isOn = settings.Music;
    } else if (id == "SFX" || id == "AMBIENT") {
      isOn = settings.Sound;
    } else {
      isOn = false;
    }
  }
  return *isOn;
}

float BaseGroupMixer::Level() {
  if (!level) {
    const UserSettings settings = CurrentSettings();
    if (id == "BGM") {
      level = ClampLevel(settings.MusicLevel);
    } else if (id == "SFX" || id == "AMBIENT") {
      level = ClampLevel(settings.SoundLevel);
    } else {
      level = kMaxLevel;
    }
  }
  return *level;
}

void BaseGroupMixer::SetIsOn(bool on) {
  isOn = on;
  OnToggleChanged(on);
  WriteVolume(on ? Level() : kMinLevel);
}

void BaseGroupMixer::SetLevel(float value) {
  level = ClampLevel(value);
  OnVolumeChanged();
  // While the group is off the new level is only remembered; SetIsOn(true) writes it later.
  if (IsOn()) WriteVolume(*level);
}

void BaseGroupMixer::WriteVolume(float linear) {
  if (volumeOfMusicMixer.empty() || !audioMixerGroup || !mixer) return;
  // Converts linear to dB: 1 gives 0 dB, 0.5 about -6 dB and 0.0001 gives -80 dB. Clamping keeps
  // zero away from the logarithm.
  mixer->SetFloat(volumeOfMusicMixer, tl::LinearToDb(ClampLevel(linear)));
}

void BaseGroupMixer::Init() {
  // A filled list marks the group as set up, so a repeated call leaves both the sounds and the
  // mixer volume untouched.
  if (!audioDataList.empty()) return;
  if (audioCollection) audioDataList = audioCollection->audioEntities;
  WriteVolume(IsOn() ? Level() : kMinLevel);
}

void BaseGroupMixer::SetAudioCollection(const std::shared_ptr<const AudioCollection>& collection) {
  if (collection && !collection->audioEntities.empty()) audioDataList = collection->audioEntities;
}

void BaseGroupMixer::SetSouceToThis(tl::AudioSource* source) {
  if (source) source->outputAudioMixerGroup = audioMixerGroup;
}

std::optional<AudioData> BaseGroupMixer::GetAudioDataFor(SoundType type) const {
  for (const AudioData& data : audioDataList) {
    if (data.soundType == type && data.enableAudioData) return data;
  }
  return std::nullopt;
}

tl::Transform* BaseGroupMixer::PlayerParent() const {
  if (tl::GameObject* parent = parentGO.Get()) return parent->transform();
  return owner_ ? owner_->transform() : nullptr;
}

}  // namespace Quillmere::AudioPooling
