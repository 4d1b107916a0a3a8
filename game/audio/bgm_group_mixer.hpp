#pragma once
#include <vector>

#include "game/audio/base_group_mixer.hpp"
#include "game/audio/sound_effect_bgm.hpp"

namespace Quillmere::AudioPooling {

/// The music: one player that chains tracks for ever from the lobby list or the run list.
class BGMGroupMixer : public BaseGroupMixer {
 public:
  tl::Ref<SoundEffectBGM> soundEffect;
  TransitionMode transitionMode = TransitionMode::Swift;
  float transitionDelay = 0.f;                ///< s waited after a track, when above 0.1
  float fadeDuration = 0.f;                   ///< s
  int nextClip = -1;                          ///< the current track's index in the current list
  std::vector<AudioData> audioNonGamingList;  ///< enabled BgmNormal entries (lobby)
  std::vector<AudioData> audioInGamingList;   ///< enabled BgmGamePlay entries (run)
  bool isGamePlayBGM = false;
  BgmPlayOrder playOrder = BgmPlayOrder::InOrder;

  /// Makes the music player ("BackgroundAudio") and filters the two lists from the group's sounds.
  void Init() override;
  void OnToggleChanged(bool on) override;

  /// Plays the run list (`isGamePlay`) or the lobby list from its start in `order`. An empty list
  /// plays nothing.
  void PlayBGM(BgmPlayOrder order, bool isGamePlay);
  void Stop();
  void Pause();
  void Resume();

  /// The index after `current` in a list of `count` tracks (Random draws from the engine's source).
  static int NextIndex(BgmPlayOrder order, int current, int count);

 private:
  std::vector<AudioData>& CurrentList() { return isGamePlayBGM ? audioInGamingList : audioNonGamingList; }
  void PlayNextTrack();
};

}  // namespace Quillmere::AudioPooling
