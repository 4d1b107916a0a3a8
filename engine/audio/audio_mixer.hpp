#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tl {

class AudioMixer;

/// A bus of the mixer. Its volume in dB comes from the active snapshot blend unless an exposed
/// parameter overrides it; gains multiply down from the parents.
class AudioMixerGroup {
 public:
  AudioMixerGroup(std::string name, AudioMixerGroup* parent) : name_(std::move(name)), parent_(parent) {}
  const std::string& name() const { return name_; }
  AudioMixerGroup* parent() const { return parent_; }
  /// dB as heard now (override or snapshot).
  float volumeDb() const { return override_ ? *override_ : snapshotDb_; }
  /// Linear gain of this group and its parents; −80 dB and below is silence.
  float EffectiveGain() const;

 private:
  friend class AudioMixer;
  std::string name_;
  AudioMixerGroup* parent_;
  float snapshotDb_ = 0.f;
  std::optional<float> override_;
};

/// A set of group volumes that the mixer can blend to.
struct AudioMixerSnapshot {
  std::string name;
  std::map<std::string, float> groupDb;  ///< group name → dB; groups not listed keep 0 dB
  AudioMixer* mixer = nullptr;
  /// Blends the mixer to this snapshot over `seconds` of real time.
  void TransitionTo(float seconds) const;
};

/// Groups, exposed parameters and snapshots. The master group is created with the mixer.
class AudioMixer {
 public:
  static constexpr float kSilenceDb = -80.f;

  explicit AudioMixer(std::string name = "Mixer");
  const std::string& name() const { return name_; }
  AudioMixerGroup* master() { return groups_.front().get(); }
  AudioMixerGroup* AddGroup(const std::string& name, AudioMixerGroup* parent = nullptr);
  AudioMixerGroup* FindGroup(const std::string& name) const;

  /// Names `parameter` as the volume of `group`, for SetFloat and GetFloat.
  void ExposeVolume(const std::string& parameter, AudioMixerGroup* group);
  /// Sets an exposed volume (dB); false for an unknown parameter.
  bool SetFloat(const std::string& parameter, float db);
  bool GetFloat(const std::string& parameter, float& db) const;
  /// Gives an exposed volume back to the snapshots.
  bool ClearFloat(const std::string& parameter);

  AudioMixerSnapshot* AddSnapshot(const std::string& name, std::map<std::string, float> groupDb);
  AudioMixerSnapshot* FindSnapshot(const std::string& name) const;
  void TransitionTo(const AudioMixerSnapshot& snapshot, float seconds);
  const AudioMixerSnapshot* currentSnapshot() const { return target_; }

  /// Advances a snapshot blend by `realSeconds`.
  void Update(float realSeconds);

 private:
  std::string name_;
  std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
  std::map<std::string, AudioMixerGroup*> exposed_;
  std::vector<std::unique_ptr<AudioMixerSnapshot>> snapshots_;
  const AudioMixerSnapshot* target_ = nullptr;
  std::map<std::string, float> from_;
  float blendDuration_ = 0, blendElapsed_ = 0;
};

/// dB from a linear level (0.0001..1); 20·log10(level).
float LinearToDb(float level);
float DbToLinear(float db);

}  // namespace tl
