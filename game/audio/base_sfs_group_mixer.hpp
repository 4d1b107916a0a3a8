#pragma once
#include <glm/vec3.hpp>
#include <vector>

#include "game/audio/base_group_mixer.hpp"
#include "game/audio/sound_effect.hpp"

namespace Quillmere::AudioPooling {

/// A group that plays pooled effects: it lends players from the manager's pool, keeps the ones it
/// has lent in `audiosActive`, and takes each back when its sound ends or is stopped.
class BaseSFSGroupMixer : public BaseGroupMixer {
 public:
  std::vector<tl::Ref<SoundEffect>> audiosActive;

  void Init() override;
  void OnToggleChanged(bool on) override;

  /// A player from the pool (a new one when the pool is empty), routed into this group and placed
  /// under its parent object. Null when the manager is gone.
  virtual SoundEffect* CreateSoundFx();
  /// A prepared player for the entry of `type` at a world position; empty when there is no entry.
  virtual SoundEffectHandle GetSoundEffectFor(SoundType type, const glm::vec3& position);
  virtual SoundEffectHandle GetSoundEffectFor(const AudioData* data, const glm::vec3& position);
  /// A prepared player for the entry of `type` under `parent`; empty when there is no entry.
  virtual SoundEffectHandle GetSoundEffectFor(SoundType type, tl::Transform* parent);
  virtual SoundEffectHandle GetSoundEffectFor(const AudioData* data, tl::Transform* parent);
  /// Plays the entry of `type` at once. A type without an entry lends a player that plays nothing.
  virtual SoundEffectHandle PlaySFX(SoundType type);
  /// Lends a player for `data` (none plays nothing); with `autoPlay` it starts at once.
  virtual SoundEffectHandle PlaySFX(const AudioData* data, bool autoPlay);
  /// Plays the entry of `type` and keeps it looping.
  virtual SoundEffectHandle RepeatSFX(SoundType type);
  /// Plays the entry's own clip once at the transform's position at the group's level.
  virtual void PlayClipAtPoint(SoundType type, tl::Transform* at);
  virtual void PauseAllSFX();
  virtual void ResumeAllSFX();
  virtual void StopAllSFX();
  /// Takes a finished player back into the manager's pool.
  virtual void OnCompleteSource(SoundEffect* player);
  /// Places a player under the group's parent object at position zero and scale one.
  virtual void SetParentToThis(SoundEffect* player);

 protected:
  void DropDestroyedPlayers();
};

}  // namespace Quillmere::AudioPooling
