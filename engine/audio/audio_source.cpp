/*
 * Drives one main voice and a list of overlapping one-shots, both known only by ids from the audio
 * system's backend, where 0 means no voice. Starting a sound registers the source, so the system's
 * call to RefreshGain each frame carries later changes of volume, mute or mixer to the running
 * voices. Pausing touches the main voice alone.
 */
#include "engine/audio/audio_source.hpp"

#include <algorithm>

#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_system.hpp"

namespace tl {

AudioSource::~AudioSource() {
  if (Engine* e = Engine::TryCurrent()) {
    if (AudioSystem* a = e->Service<AudioSystem>()) {
      if (voice_) a->backend().Stop(voice_);
      for (auto& [v, s] : oneShots_) a->backend().Stop(v);
      // The system holds raw pointers and would go on calling this source each frame if it stayed
      // listed.
      a->Unregister(this);
    }
  }
}

float AudioSource::HeardGain(float scale) const {
  if (mute) return 0.f;
  float group = outputAudioMixerGroup ? outputAudioMixerGroup->EffectiveGain() : 1.f;
  // The clamp comes before the group gain: volume 0.8 at scale 2 is cut from 1.6 to 1, and a group
  // at −20 dB then makes it 0.1.
  return std::clamp(volume * scale, 0.f, 1.f) * group;
}

std::string_view AudioSource::GroupName() const {
  return outputAudioMixerGroup ? std::string_view(outputAudioMixerGroup->name()) : std::string_view();
}

void AudioSource::OnEnable() {
  AudioSystem::Get().Register(this);
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
  // Stop ends only the main voice, so the one-shots have to be stopped here.
  for (auto& [v, s] : oneShots_) AudioSystem::Get().backend().Stop(v);
  oneShots_.clear();
}

void AudioSource::Play() {
  AudioSystem& audio = AudioSystem::Get();
  audio.Register(this);
  // The old voice ends before the checks below, so Play without a clip, or on a source that isn't
  // live, still silences it.
  if (voice_) audio.backend().Stop(voice_);
  voice_ = 0;
  paused_ = false;
  if (!clip || !isActiveAndEnabled()) return;
  voice_ = audio.backend().Play(clip, loop, HeardGain(), pitch, GroupName());
}

void AudioSource::Stop() {
  paused_ = false;
  if (!voice_) return;
  if (Engine* e = Engine::TryCurrent()) {
    if (AudioSystem* a = e->Service<AudioSystem>()) a->backend().Stop(voice_);
  }
  voice_ = 0;
}

void AudioSource::Pause() {
  if (!voice_ || paused_) return;
  paused_ = true;
  AudioSystem::Get().backend().SetPaused(voice_, true);
}

void AudioSource::UnPause() {
  if (!voice_ || !paused_) return;
  paused_ = false;
  AudioSystem::Get().backend().SetPaused(voice_, false);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  if (!oneShot || !isActiveAndEnabled()) return;
  AudioSystem& audio = AudioSystem::Get();
  audio.Register(this);
  auto v = audio.backend().Play(oneShot, false, HeardGain(volumeScale), pitch, GroupName());
  if (v) oneShots_.emplace_back(v, volumeScale);
}

bool AudioSource::isPlaying() const {
  if (!voice_ || paused_) return false;
  Engine* e = Engine::TryCurrent();
  AudioSystem* a = e ? e->Service<AudioSystem>() : nullptr;
  return a && a->backend().IsPlaying(voice_);
}

float AudioSource::time() const {
  Engine* e = Engine::TryCurrent();
  AudioSystem* a = e ? e->Service<AudioSystem>() : nullptr;
  return a && voice_ ? a->backend().Position(voice_) : 0.f;
}

void AudioSource::RefreshGain() {
  AudioBackend& backend = AudioSystem::Get().backend();
  if (voice_) backend.SetGain(voice_, HeardGain());
  // Finished one-shots are dropped first; the rest keep their own scale, so they follow volume
  // changes in proportion.
  std::erase_if(oneShots_, [&](auto& p) { return !backend.IsPlaying(p.first); });
  for (auto& [v, scale] : oneShots_) backend.SetGain(v, HeardGain(scale));
}

}  // namespace tl
