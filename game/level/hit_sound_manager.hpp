#pragma once
#include <optional>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/audio/audio_data.hpp"
#include "game/audio/sound_effect.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// A world object's positional sounds: a primary and a secondary sound, each drawn at random from
/// its list, prepared once the object is seen and played when the surfer touches it. Each play draws
/// the next sound anew, so repeated hits may sound different.
class HitSoundManager : public tl::Component {
 public:
  using SoundType = Quillmere::AudioPooling::SoundType;
  using AudioData = Quillmere::AudioPooling::AudioData;
  using SoundEffectHandle = Quillmere::AudioPooling::SoundEffectHandle;

  std::vector<SoundType> soundPrimary, soundSecondary;
  SoundEffectHandle fxPrimary, fxSecondary;
  tl::Ref<tl::Transform> customTrans;  ///< where the sound is attached (none: at the object)
  bool SetParentToCollider = false;    ///< attach the sound to the surfer that touched it

  static void Describe(tl::FieldSet<HitSoundManager>& f);
  void Start() override;
  void OnBecameVisible() override;
  void OnBecameInvisible() override;
  void OnCollisionEnter2D(const tl::Collision2D& collision) override;
  void OnTriggerEnter2D(tl::Collider2D* other) override;
  void OnDestroy() override;

  const std::optional<AudioData>& primaryData() const { return mPrimaryData; }
  const std::optional<AudioData>& secondaryData() const { return mSecondaryData; }

 private:
  struct Channel {
    std::vector<SoundType>& sounds;
    std::optional<AudioData>& data;
    SoundEffectHandle& fx;
  };
  Channel Primary() { return {soundPrimary, mPrimaryData, fxPrimary}; }
  Channel Secondary() { return {soundSecondary, mSecondaryData, fxSecondary}; }
  static void Choose(Channel c);
  void Prepare(Channel c);
  void PlayOn(Channel c, tl::Transform* other);
  void OnPlayerContact(tl::GameObject* other);

  std::optional<AudioData> mPrimaryData, mSecondaryData;
  bool _isVisible = false;
};
