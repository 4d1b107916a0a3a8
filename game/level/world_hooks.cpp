#include "game/level/world_hooks.hpp"

#include "engine/platform/log.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/frame/game_manager.hpp"

namespace {

class Missing {
 public:
  explicit Missing(const char* what) : what_(what) {}
  void Note() const {
    if (warned_) return;
    warned_ = true;
    tl::Log::Warn("the run has no ", what_, " yet; its calls from the world do nothing");
  }

 private:
  const char* what_;
  mutable bool warned_ = false;
};

struct NoSurfer : ISurfer {
  Missing missing{"surfer (GameManager::playerStateMachine)"};
  PlayerState CurrentPlayerState() const override { return missing.Note(), PlayerState::INTRO; }
  Stunt customStunt() const override { return missing.Note(), Stunt::NONE; }
  bool InWater() const override { return missing.Note(), true; }
  bool FlyBoardStateSwitch() override { return missing.Note(), false; }
  void FallStateSwitch() override { missing.Note(); }
  void ToggleOnPowerUpCollected(PowerUpType type, bool on) override {
    missing.Note();
    if (type == PowerUpType::MAGNET && GameManager::instance) GameManager::instance->hasMagnet = on;
  }
  void SetShieldStatus(bool) override { missing.Note(); }
  tl::Transform* playerTransform() const override { return missing.Note(), nullptr; }
  tl::Transform* CharacterBaseHolder() const override { return missing.Note(), nullptr; }
  tl::Transform* SurfPos() const override { return missing.Note(), nullptr; }
  void HideCharacterOnFall() override { missing.Note(); }
  void ResetCharacterOnRespawn() override { missing.Note(); }
  void SurfStateSwitchOnRespawn() override { missing.Note(); }
};

struct NoMissions : IMissionReports {
  Missing missing{"mission tracking (GameManager::missionReports)"};
  void CheckAndTrack_Common_MissionData(MissionsType, int, SubMissionType, int) override { missing.Note(); }
};

struct NoParticles : IRunParticles {
  Missing missing{"run particles (GameManager::runParticles)"};
  void RunDust(bool) override { missing.Note(); }
  void SkateSpark(bool) override { missing.Note(); }
  void FlyBoard(bool, bool) override { missing.Note(); }
  void ObstacleHit(tl::Transform*, glm::vec3) override { missing.Note(); }
  void DisableVfx() override { missing.Note(); }
};

template <class I, class Default>
I& Pick(ServiceHook<I> GameManager::*hook, Default& fallback) {
  if (GameManager* hub = GameManager::instance) {
    if (I* impl = (hub->*hook).Get()) return *impl;
  }
  return fallback;
}

}  // namespace

ISurfer& WorldHooks::Surfer() {
  static NoSurfer fallback;
  return Pick(&GameManager::playerStateMachine, fallback);
}

IMissionReports& WorldHooks::Missions() {
  static NoMissions fallback;
  return Pick(&GameManager::missionReports, fallback);
}

IRunParticles& WorldHooks::Particles() {
  static NoParticles fallback;
  return Pick(&GameManager::runParticles, fallback);
}

IStuntSelector* WorldHooks::StuntSelection() {
  GameManager* hub = GameManager::instance;
  return hub ? hub->stuntSelection.Get() : nullptr;
}

void WorldHooks::PlaySound(Quillmere::AudioPooling::SoundType type) {
  if (onSound) onSound(type);
  if (auto* audio = Quillmere::AudioPooling::AudioManager::Instance()) audio->GetAmbient().PlaySFX(type);
}
