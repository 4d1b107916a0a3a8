/*
 * Plays clips through SDL_mixer and ties each voice id to the channel it was started on. Play
 * fetches a cached or newly decoded chunk, starts it on a free channel and stamps that channel
 * with a new id. The other calls search for the id, so one whose channel has ended or been reused
 * matches nothing. Update advances the clock used for positions and releases finished channels.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/audio/audio_backend.hpp"

namespace tl {

struct SdlMixerBackend::Impl {
  struct Channel {
    VoiceId voice = 0;
    float startedAt = 0;
    float length = 0;
  };
  std::vector<Channel> channels;
  // Keyed by clip address. The weak pointer does not keep the clip alive, but reveals when a new
  // clip sits at the address of a dead one, whose chunk must not be reused.
  std::map<const AudioClip*, std::pair<std::weak_ptr<const AudioClip>, Mix_Chunk*>> chunks;
  VoiceId next = 0;
  float clock = 0;

  int ChannelOf(VoiceId voice) const {
    for (std::size_t i = 0; i < channels.size(); ++i) {
      // Idle channels hold 0, so without the second test a lookup of voice 0 would match one of
      // them.
      if (channels[i].voice == voice && voice != 0) return static_cast<int>(i);
    }
    return -1;
  }
  Mix_Chunk* ChunkFor(const AudioClipPtr& clip) {
    auto it = chunks.find(clip.get());
    if (it != chunks.end() && !it->second.first.expired()) return it->second.second;
    if (it != chunks.end()) {
      Mix_FreeChunk(it->second.second);
      chunks.erase(it);
    }
    if (clip->encoded.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(clip->encoded.data(), static_cast<int>(clip->encoded.size()));
    // The 1 hands the stream to SDL_mixer, which closes it whether or not loading succeeds.
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (chunk) chunks[clip.get()] = {clip, chunk};
    return chunk;
  }
};

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::Open(int channels) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    // Balances the successful subsystem start above before giving up.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<SdlMixerBackend> backend(new SdlMixerBackend());
  backend->impl_ = std::make_unique<Impl>();
  Mix_AllocateChannels(channels);
  backend->impl_->channels.resize(static_cast<std::size_t>(channels));
  return backend;
}

SdlMixerBackend::~SdlMixerBackend() {
  if (!impl_) return;
  // Playback has to stop before the chunks it reads are freed, and the device closes before the
  // subsystem beneath it.
  Mix_HaltChannel(-1);
  for (auto& [clip, entry] : impl_->chunks) Mix_FreeChunk(entry.second);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioBackend::VoiceId SdlMixerBackend::Play(const AudioClipPtr& clip, bool loop, float gain, float, std::string_view) {
  if (!clip) return 0;
  Mix_Chunk* chunk = impl_->ChunkFor(clip);
  if (!chunk) return 0;
  // The first −1 asks for any free channel, and a negative result means there was none. A loop
  // count of −1 repeats forever, while 0 plays once.
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0 || channel >= static_cast<int>(impl_->channels.size())) return 0;
  VoiceId id = ++impl_->next;
  impl_->channels[static_cast<std::size_t>(channel)] = {id, impl_->clock, clip->length()};
  // A channel keeps the volume of its previous sound, so it is set on every start. Gain 0.5
  // becomes 64 of 128, and gains above 1 are cut to full volume.
  Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(gain, 0.f, 1.f) * MIX_MAX_VOLUME)));
  return id;
}

void SdlMixerBackend::Stop(VoiceId voice) {
  int ch = impl_->ChannelOf(voice);
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  impl_->channels[static_cast<std::size_t>(ch)].voice = 0;
}

void SdlMixerBackend::SetPaused(VoiceId voice, bool paused) {
  int ch = impl_->ChannelOf(voice);
  if (ch < 0) return;
  if (paused) {
    Mix_Pause(ch);
  } else {
    Mix_Resume(ch);
  }
}

void SdlMixerBackend::SetGain(VoiceId voice, float gain) {
  int ch = impl_->ChannelOf(voice);
  if (ch >= 0) Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(gain, 0.f, 1.f) * MIX_MAX_VOLUME)));
}

void SdlMixerBackend::SetLoop(VoiceId, bool) {
  // SDL_mixer fixes the loop count when a channel starts; callers restart to change it.
}

bool SdlMixerBackend::IsPlaying(VoiceId voice) const {
  int ch = impl_->ChannelOf(voice);
  // Mix_Playing also reports paused channels as playing, hence the second test.
  return ch >= 0 && Mix_Playing(ch) && !Mix_Paused(ch);
}

float SdlMixerBackend::Position(VoiceId voice) const {
  int ch = impl_->ChannelOf(voice);
  if (ch < 0) return 0.f;
  const auto& c = impl_->channels[static_cast<std::size_t>(ch)];
  float t = impl_->clock - c.startedAt;
  // The remainder wraps loops: 5 s after the start, a 2 s clip is at 1 s.
  return c.length > 0 ? std::fmod(t, c.length) : 0.f;
}

void SdlMixerBackend::Update(float realSeconds) {
  impl_->clock += realSeconds;
  for (std::size_t i = 0; i < impl_->channels.size(); ++i) {
    if (impl_->channels[i].voice && !Mix_Playing(static_cast<int>(i))) impl_->channels[i].voice = 0;
  }
}

}  // namespace tl
