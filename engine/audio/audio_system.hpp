#pragma once
#include <memory>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/core/engine.hpp"

namespace tl {

class AudioSource;

/// The audio layer of an engine: the backend (null until the app opens a device), the mixers and
/// the live sources. Runs after Update each frame on real (unscaled) time.
class AudioSystem : public System {
 public:
  AudioSystem();
  ~AudioSystem() override;
  static AudioSystem& Get();

  AudioBackend& backend() { return *backend_; }
  void SetBackend(std::unique_ptr<AudioBackend> backend);

  /// A mixer owned by the audio system (created on first use of the name).
  AudioMixer& Mixer(const std::string& name = "Main");

  void AfterUpdate() override;

  void Register(AudioSource* source);
  void Unregister(AudioSource* source);

 private:
  std::unique_ptr<AudioBackend> backend_;
  std::vector<std::unique_ptr<AudioMixer>> mixers_;
  std::vector<AudioSource*> sources_;
};

}  // namespace tl
