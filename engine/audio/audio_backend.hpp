#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace tl {

/// Where voices are heard. A voice plays one clip; ids are never reused.
class AudioBackend {
 public:
  using VoiceId = std::uint64_t;
  virtual ~AudioBackend() = default;
  /// Starts `clip`, heard through the mixer group named `group` (empty: none); 0 when it cannot be
  /// played (no free channel, no device).
  virtual VoiceId Play(const AudioClipPtr& clip, bool loop, float gain, float pitch, std::string_view group) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetPaused(VoiceId voice, bool paused) = 0;
  /// Linear gain 0..1.
  virtual void SetGain(VoiceId voice, float gain) = 0;
  virtual void SetLoop(VoiceId voice, bool loop) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  /// Seconds into the clip.
  virtual float Position(VoiceId voice) const = 0;
  /// Advances backend time by `realSeconds` (the null backend counts its voices down here).
  virtual void Update(float realSeconds) {}
};

/// Plays nothing, but each voice lasts its clip's length in real time, so pooling runs headless. It
/// records what was played, and logs it ("sound \"audio/click\" played on SFXMix"), so a headless
/// game shows what a player would have heard.
class NullAudioBackend : public AudioBackend {
 public:
  struct PlayedSound {
    std::string clip;   ///< the clip's name (its asset key)
    std::string group;  ///< the mixer group it was heard through; empty for none
  };

  NullAudioBackend();
  ~NullAudioBackend() override;
  VoiceId Play(const AudioClipPtr& clip, bool loop, float gain, float pitch, std::string_view group) override;
  void Stop(VoiceId voice) override;
  void SetPaused(VoiceId voice, bool paused) override;
  void SetGain(VoiceId voice, float gain) override;
  void SetLoop(VoiceId voice, bool loop) override;
  bool IsPlaying(VoiceId voice) const override;
  float Position(VoiceId voice) const override;
  void Update(float realSeconds) override;
  /// For tests: the gain last set on a voice (−1 for an unknown voice).
  float GainOf(VoiceId voice) const;
  int playingCount() const;
  /// Every clip started so far, in order.
  const std::vector<PlayedSound>& played() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// SDL2_mixer: one mixer channel per voice. `Open` fails when no audio device is available.
class SdlMixerBackend : public AudioBackend {
 public:
  static std::unique_ptr<SdlMixerBackend> Open(int channels = 32);
  ~SdlMixerBackend() override;
  VoiceId Play(const AudioClipPtr& clip, bool loop, float gain, float pitch, std::string_view group) override;
  void Stop(VoiceId voice) override;
  void SetPaused(VoiceId voice, bool paused) override;
  void SetGain(VoiceId voice, float gain) override;
  void SetLoop(VoiceId voice, bool loop) override;
  bool IsPlaying(VoiceId voice) const override;
  float Position(VoiceId voice) const override;
  void Update(float realSeconds) override;

 private:
  SdlMixerBackend() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tl
