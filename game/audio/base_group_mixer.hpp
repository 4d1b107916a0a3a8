#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "game/audio/audio_collection.hpp"

namespace Quillmere::AudioPooling {

class AudioManager;

/// One group of the mixer as the game sees it: its sounds, its parent object for players, and its
/// volume and on/off state, read from the user settings on first use and written to an exposed
/// mixer parameter in dB.
class BaseGroupMixer {
 public:
  static constexpr float kMinLevel = 0.0001f;  // linear; the "off" level, −80 dB
  static constexpr float kMaxLevel = 1.f;      // linear, 0 dB

  virtual ~BaseGroupMixer() = default;

  std::string id;                   ///< "MASTER", "BGM", "SFX" or "AMBIENT": picks the setting it follows
  tl::AudioMixer* mixer = nullptr;  ///< owned by the audio system
  tl::AudioMixerGroup* audioMixerGroup = nullptr;  ///< output of the group's players
  std::string volumeOfMusicMixer;                  ///< exposed parameter of the group volume (dB)
  std::shared_ptr<const AudioCollection> audioCollection;
  tl::Ref<tl::GameObject> parentGO;
  std::vector<AudioData> audioDataList;
  std::optional<bool> isOn;
  std::optional<float> level;

  /// Ties the group to the manager that owns it (the manager does this when it wakes).
  void Attach(AudioManager* owner) { owner_ = owner; }

  /// On/off; first read from the user settings ("BGM" music, "SFX"/"AMBIENT" sound, others off).
  bool IsOn();
  /// Stores the state, tells the players, and writes the level (on) or −80 dB (off).
  void SetIsOn(bool on);
  /// Linear level 0.0001..1; first read from the user settings ("BGM" music, "SFX"/"AMBIENT" sound, others 1).
  float Level();
  /// Stores `value` clamped to 0.0001..1 and writes it while the group is on.
  void SetLevel(float value);

  virtual void Init();
  /// Replaces the searched sounds by a collection that has any; otherwise keeps them.
  virtual void SetAudioCollection(const std::shared_ptr<const AudioCollection>& collection);
  virtual void OnVolumeChanged() {}
  virtual void OnToggleChanged(bool on) {}
  /// Routes a source into this group.
  virtual void SetSouceToThis(tl::AudioSource* source);
  /// The first enabled entry of `type`, or none.
  virtual std::optional<AudioData> GetAudioDataFor(SoundType type) const;

  /// A clip of the build's resources by path, or nothing (logged).
  static tl::AudioClipPtr LoadClip(const std::string& path) { return LoadResourceClip(path); }
  /// `value` within 0.0001..1 (a value that is not a number is the off level).
  static float ClampLevel(float value);

 protected:
  /// Writes 20·log10(level) dB to the group's parameter, if it has one.
  void WriteVolume(float linear);
  AudioManager* owner() const { return owner_; }
  /// The object the group's players live under: its parent object, else the manager's.
  tl::Transform* PlayerParent() const;

 private:
  AudioManager* owner_ = nullptr;
};

}  // namespace Quillmere::AudioPooling
