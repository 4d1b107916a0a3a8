#pragma once
#include <string_view>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/component.hpp"

namespace tl {

class AudioMixerGroup;

/// Plays one clip at a time through a mixer group. Heard volume = volume × the group's gain; it
/// follows mixer changes every frame. Sounds play in real time, whatever the time scale; disabling
/// the component stops it.
class AudioSource : public Component {
 public:
  ~AudioSource() override;

  AudioClipPtr clip;
  AudioMixerGroup* outputAudioMixerGroup = nullptr;
  float volume = 1.f;       ///< 0..1
  float pitch = 1.f;        ///< where the backend allows
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;
  float spatialBlend = 0.f;  ///< kept for callers; playback is flat
  float minDistance = 1.f, maxDistance = 500.f;
  float dopplerLevel = 1.f;
  int spread = 0;

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  /// Plays `clip` once over whatever plays now, at `volumeScale`.
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.f);
  /// Playing and not paused.
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  /// Seconds into the clip.
  float time() const;

  /// Pushes the current volume to the backend (the audio system calls it each frame).
  void RefreshGain();

  void OnEnable() override;
  void OnDisable() override;

 private:
  float HeardGain(float scale = 1.f) const;
  std::string_view GroupName() const;
  AudioBackend::VoiceId voice_ = 0;
  std::vector<std::pair<AudioBackend::VoiceId, float>> oneShots_;
  bool paused_ = false;
};

}  // namespace tl
