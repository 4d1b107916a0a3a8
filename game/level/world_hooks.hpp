#pragma once
#include <functional>

#include "game/audio/sound_type.hpp"
#include "game/frame/hub_interfaces.hpp"

/// The services the run's world calls through the hub (the run's shared stand-ins while one is
/// missing), and the world's one-shot sounds.
struct WorldHooks {
  static ISurfer& Surfer();
  static IMissionReports& Missions();
  static IRunParticles& Particles();
  /// The stunt HUD when it is registered, else null (the energy bar then does not count).
  static IStuntSelector* StuntSelection();
  /// Plays a one-shot on the ambient group (the world's pickups, power-ups and alerts).
  static void PlaySound(Quillmere::AudioPooling::SoundType type);
  /// Sees every sound the world plays (tests).
  static inline std::function<void(Quillmere::AudioPooling::SoundType)> onSound;
};
