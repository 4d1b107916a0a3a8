/*
 * Owns the backend and the named mixers, and keeps a list of sources that it does not own. Each
 * frame it advances the mixers first, so the gains pushed to the sources at the end already
 * include this frame's blend.
 */
#include "engine/audio/audio_system.hpp"

#include <algorithm>

#include "engine/audio/audio_source.hpp"

namespace tl {

AudioSystem::AudioSystem() : backend_(std::make_unique<NullAudioBackend>()) {}
AudioSystem::~AudioSystem() = default;

AudioSystem& AudioSystem::Get() { return Engine::Current().EnsureModule<AudioSystem>(); }

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  for (AudioSource* s : sources_) s->Stop();
  // Null selects the silent backend, so backend() can dereference the pointer without a check.
  backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

AudioMixer& AudioSystem::Mixer(const std::string& name) {
  for (auto& m : mixers_) {
    if (m->name() == name) return *m;
  }
  mixers_.push_back(std::make_unique<AudioMixer>(name));
  return *mixers_.back();
}

void AudioSystem::AfterUpdate() {
  const float dt = Time::unscaledDeltaTime();
  for (auto& m : mixers_) m->Update(dt);
  backend_->Update(dt);
  // Iterating over a copy keeps the loop valid if sources_ changes during it.
  auto sources = sources_;
  for (AudioSource* s : sources) s->RefreshGain();
}

void AudioSystem::Register(AudioSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) { std::erase(sources_, source); }

}  // namespace tl
