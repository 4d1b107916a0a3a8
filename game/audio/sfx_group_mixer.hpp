#pragma once
#include "game/audio/base_sfs_group_mixer.hpp"

namespace Quillmere::AudioPooling {

/// The interface sounds (buttons, screens). Its group-wide pause holds the sources only: a paused
/// interface sound counts as finished and its player goes back to the pool.
class SFXGroupMixer : public BaseSFSGroupMixer {
 public:
  /// A player of the group's own, outside the pool, for one-shot sounds.
  tl::Ref<SoundEffect> playOneShotSfx;

  void Init() override;
  void PauseAllSFX() override;
  void ResumeAllSFX() override;
  /// Plays the entry's own clip once on the one-shot player; a `volumeScale` of exactly 1 takes the
  /// entry's own volume.
  virtual void PlayOneShot(SoundType type, float volumeScale = 1.f);
};

}  // namespace Quillmere::AudioPooling
