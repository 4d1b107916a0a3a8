/*
 * Plays background music as an endless chain of tracks on one dedicated player. Init creates that
 * player and sorts the enabled entries into a menu list and a run list. PlayBGM stores the order
 * and the list choice, stops the current track and calls PlayNextTrack, whose completion callback
 * calls PlayNextTrack again. The index of the last track lives in `nextClip`, which links one step
 * of the chain to the next.
 */
#include "game/audio/bgm_group_mixer.hpp"

#include "engine/core/random.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio_manager.hpp"

namespace Quillmere::AudioPooling {

void BGMGroupMixer::Init() {
  BaseGroupMixer::Init();
  // The player is made once and kept, while the two lists below are rebuilt on each call.
  if (!soundEffect) {
    tl::GameObject* go = tl::CreateGameObject("BackgroundAudio", PlayerParent());
    go->transform()->SetLocalPosition(glm::vec3(0.f));
    auto* source = go->AddComponent<tl::AudioSource>();
    source->playOnAwake = false;
    source->spatialBlend = 0.f;
    source->loop = false;
    SetSouceToThis(source);
    soundEffect = go->AddComponent<SoundEffectBGM>();
    soundEffect->SetAudioSource(source);
  }
  audioNonGamingList.clear();
  audioInGamingList.clear();
  for (const AudioData& data : audioDataList) {
    if (!data.enableAudioData) continue;
    if (data.soundType == SoundType::BgmNormal) audioNonGamingList.push_back(data);
    if (data.soundType == SoundType::BgmGamePlay) audioInGamingList.push_back(data);
  }
  isGamePlayBGM = false;
}

void BGMGroupMixer::OnToggleChanged(bool on) {
  if (on) {
    Resume();
  } else {
    Pause();
  }
}

int BGMGroupMixer::NextIndex(BgmPlayOrder order, int current, int count) {
  if (count <= 0) return -1;
  int next = 0;
  switch (order) {
    case BgmPlayOrder::Random:
      next = tl::Random::Range(0, count);
      break;
    case BgmPlayOrder::InOrder:
      // With three tracks, -1 (nothing played yet) gives 0 and 2 wraps to 0. The second modulo
      // brings a negative remainder back into range.
      next = ((current + 1) % count + count) % count;
      break;
    case BgmPlayOrder::Reverse:
      // Adding count - 1 steps back by one: with three tracks, 0 gives 2 and 2 gives 1.
      next = ((current + count - 1) % count + count) % count;
      break;
  }
  return next >= count ? 0 : next;
}

void BGMGroupMixer::PlayBGM(BgmPlayOrder order, bool isGamePlay) {
  nextClip = -1;
  playOrder = order;
  isGamePlayBGM = isGamePlay;
  SoundEffectBGM* player = soundEffect.Get();
  if (!player) return;
  player->StopSource();
  if (tl::AudioSource* source = player->audioSource.Get()) {
    // Looping stays off so that a track can end and hand over to the next one.
    source->mute = false;
    source->loop = false;
  }
  // Set before the track is handed over, so a group that is off prepares its music in the paused
  // state.
  player->musicPaused = !IsOn();
  PlayNextTrack();
}

void BGMGroupMixer::PlayNextTrack() {
  SoundEffectBGM* player = soundEffect.Get();
  std::vector<AudioData>& list = CurrentList();
  if (!player || list.empty()) return;  // nothing to play, and nothing to chain on to
  nextClip = NextIndex(playOrder, nextClip, static_cast<int>(list.size()));
  // A reference, not a copy: the group's current transition settings are written onto the list
  // entry itself before it is played.
  AudioData& track = list[static_cast<std::size_t>(nextClip)];
  track.transitionMode = transitionMode;
  track.transitionDelay = transitionDelay;
  track.fadeDuration = fadeDuration;
  tl::Ref<AudioManager> manager = owner();
  // The callback captures `this`, which is part of the manager, so the manager reference is tested
  // before the group is touched.
  player->PlaySource(
      &track,
      [this, manager](SoundEffect*) {
        if (manager) PlayNextTrack();
      },
      true);
}

void BGMGroupMixer::Stop() {
  if (SoundEffectBGM* player = soundEffect.Get()) player->StopSource();
}

void BGMGroupMixer::Pause() {
  if (SoundEffectBGM* player = soundEffect.Get()) player->ToggleAudioPause(true);
}

void BGMGroupMixer::Resume() {
  if (SoundEffectBGM* player = soundEffect.Get()) player->ToggleAudioPause(false);
}

}  // namespace Quillmere::AudioPooling
