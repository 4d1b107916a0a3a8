/*
 * Forwards the world's service calls to the run hooks and the hub, and plays its one-shot sounds.
 */
#include "game/level/world_hooks.hpp"

#include "game/audio/audio_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"

ISurfer& WorldHooks::Surfer() { return RunHooks::Surfer(); }
IMissionReports& WorldHooks::Missions() { return RunHooks::Missions(); }
IRunParticles& WorldHooks::Particles() { return RunHooks::Particles(); }

IStuntSelector* WorldHooks::StuntSelection() {
  GameManager* hub = GameManager::instance;
  return hub ? hub->stuntSelection.Get() : nullptr;
}

void WorldHooks::PlaySound(Quillmere::AudioPooling::SoundType type) {
  // The observer comes first and needs no audio manager, so it also sees sounds that cannot play.
  if (onSound) onSound(type);
  if (auto* audio = Quillmere::AudioPooling::AudioManager::Instance()) audio->GetAmbient().PlaySFX(type);
}
