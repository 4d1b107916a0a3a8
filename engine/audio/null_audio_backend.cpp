/*
 * Simulates playback without a device: each voice has a length and a position, and Update moves it
 * on until it ends or wraps. Play also logs and records every clip it accepts. A voice that ends
 * or is stopped leaves the map, after which its id is simply unknown and calls with it do nothing
 * or return a default.
 */
#include <unordered_map>

#include "engine/audio/audio_backend.hpp"
#include "engine/platform/log.hpp"

namespace tl {

struct NullAudioBackend::Impl {
  struct Voice {
    float length;
    float position = 0;
    float gain;
    bool loop;
    bool paused = false;
  };
  std::unordered_map<VoiceId, Voice> voices;
  // Unlike `voices`, this history keeps its entries after Stop or the end of a sound.
  std::vector<PlayedSound> played;
  VoiceId next = 0;
};

NullAudioBackend::NullAudioBackend() : impl_(std::make_unique<Impl>()) {}
NullAudioBackend::~NullAudioBackend() = default;

AudioBackend::VoiceId NullAudioBackend::Play(const AudioClipPtr& clip, bool loop, float gain, float,
                                             std::string_view group) {
  if (!clip) return 0;
  impl_->played.push_back({clip->name, std::string(group)});
  Log::Info("sound \"", clip->name, "\" played on ", group.empty() ? std::string_view("no group") : group);
  // Incrementing first makes the first id 1 and leaves 0 to mean that nothing was played.
  VoiceId id = ++impl_->next;
  impl_->voices[id] = {clip->length(), 0.f, gain, loop};
  return id;
}

void NullAudioBackend::Stop(VoiceId voice) { impl_->voices.erase(voice); }

void NullAudioBackend::SetPaused(VoiceId voice, bool paused) {
  if (auto it = impl_->voices.find(voice); it != impl_->voices.end()) it->second.paused = paused;
}

void NullAudioBackend::SetGain(VoiceId voice, float gain) {
  if (auto it = impl_->voices.find(voice); it != impl_->voices.end()) it->second.gain = gain;
}

void NullAudioBackend::SetLoop(VoiceId voice, bool loop) {
  if (auto it = impl_->voices.find(voice); it != impl_->voices.end()) it->second.loop = loop;
}

bool NullAudioBackend::IsPlaying(VoiceId voice) const {
  auto it = impl_->voices.find(voice);
  return it != impl_->voices.end() && !it->second.paused;
}

float NullAudioBackend::Position(VoiceId voice) const {
  auto it = impl_->voices.find(voice);
  return it == impl_->voices.end() ? 0.f : it->second.position;
}

void NullAudioBackend::Update(float realSeconds) {
  for (auto it = impl_->voices.begin(); it != impl_->voices.end();) {
    Impl::Voice& v = it->second;
    if (!v.paused) v.position += realSeconds;
    if (v.position >= v.length) {
      // A looping 2 s voice that reaches 2.2 s goes on from 0.2 s. Zero length is excluded because
      // subtracting it would never end the inner loop; such a voice is erased even if it loops.
      if (v.loop && v.length > 0) {
        while (v.position >= v.length) v.position -= v.length;
      } else {
        it = impl_->voices.erase(it);
        // `erase` has already returned the next voice, so the increment below must be skipped.
        continue;
      }
    }
    ++it;
  }
}

// An unknown voice gives −1, which tells it apart from a muted one at 0.
float NullAudioBackend::GainOf(VoiceId voice) const {
  auto it = impl_->voices.find(voice);
  return it == impl_->voices.end() ? -1.f : it->second.gain;
}

// Paused voices count too, although IsPlaying is false for them.
int NullAudioBackend::playingCount() const { return static_cast<int>(impl_->voices.size()); }

const std::vector<NullAudioBackend::PlayedSound>& NullAudioBackend::played() const { return impl_->played; }

}  // namespace tl
