#include "game/frame/run_hooks.hpp"

#include "game/frame/hook_fallback.hpp"

namespace {

using Missing = WarnOnce;

// The comma operator runs Note first and then yields the value on its right. The transforms come
// back null, so a caller must test them before use even though the surfer reference itself is
// valid.
struct NoSurfer : ISurfer {
  Missing missing{"surfer (GameManager::playerStateMachine)"};
  PlayerState CurrentPlayerState() const override { return missing.Note(), PlayerState::INTRO; }
  Stunt customStunt() const override { return missing.Note(), Stunt::NONE; }
  bool InWater() const override { return missing.Note(), true; }
  bool FlyBoardStateSwitch() override { return missing.Note(), false; }
  void FallStateSwitch() override { missing.Note(); }
  void ToggleOnPowerUpCollected(PowerUpType, bool) override { missing.Note(); }
  void SetShieldStatus(bool) override { missing.Note(); }
  tl::Transform* playerTransform() const override { return missing.Note(), nullptr; }
  tl::Transform* CharacterBaseHolder() const override { return missing.Note(), nullptr; }
  tl::Transform* SurfPos() const override { return missing.Note(), nullptr; }
  void HideCharacterOnFall() override { missing.Note(); }
  void ResetCharacterOnRespawn() override { missing.Note(); }
  void SurfStateSwitchOnRespawn() override { missing.Note(); }
};

// ObstacleMovmentCase answers MOVING without a note, so asking for it does not use up the warning;
// the other calls do note.
struct NoWorld : IRunWorld {
  Missing missing{"level data (GameManager::runWorld)"};
  MovmentCaseType ObstacleMovmentCase() const override { return MovmentCaseType::MOVING; }
  void OnIntroReleased() override { missing.Note(); }
  void SetEnergyDistance(float, float) override { missing.Note(); }
  void OnStuntButtonClick() override { missing.Note(); }
  PlayerState GetPlayerState() const override { return missing.Note(), PlayerState::INTRO; }
};

struct NoParticles : IRunParticles {
  Missing missing{"run particles (GameManager::runParticles)"};
  // Without the effects the magnet itself still works.
  void ToggleMagnetPowerUp(bool on) override {
    missing.Note();
    RunHooks::Surfer().ToggleOnPowerUpCollected(PowerUpType::MAGNET, on);
  }
  void RunDust(bool) override { missing.Note(); }
  void SkateSpark(bool) override { missing.Note(); }
  void FlyBoard(bool, bool) override { missing.Note(); }
  void ObstacleHit(tl::Transform*, glm::vec3) override { missing.Note(); }
  void DisableVfx() override { missing.Note(); }
};

struct NoScorePopup : IScorePopup {
  Missing missing{"score popup (GameManager::scorePopup)"};
  void ShowStuntScore(const std::string&, int) override { missing.Note(); }
};

struct NoMissions : IMissionReports {
  Missing missing{"mission tracking (GameManager::missionReports)"};
  void CheckAndTrack_Common_MissionData(MissionsType, int, SubMissionType, int) override { missing.Note(); }
};

// The energy bar reads as empty, and reading it is not noted; completing a stunt or disabling the
// buttons is.
struct NoStuntSelector : IStuntSelector {
  Missing missing{"stunt selector (GameManager::stuntSelection)"};
  float EnergyBarValue() const override { return 0.f; }
  void OnStuntCompleted() override { missing.Note(); }
  void DisableActiveStuntButtons() override { missing.Note(); }
};

struct NoHud : IRunHud {
  Missing missing{"in-run HUD (GameManager::runHud)"};
  void SetShieldDisable() override { missing.Note(); }
};

}  // namespace

ISurfer& RunHooks::Surfer() {
  // The static is built on the first call, whether or not the real surfer is set, and lives until
  // the program ends. A returned reference to it therefore stays valid, and its WarnOnce keeps its
  // state between calls.
  static NoSurfer fallback;
  return HookOrFallback(&GameManager::playerStateMachine, fallback);
}

IRunWorld& RunHooks::World() {
  static NoWorld fallback;
  return HookOrFallback(&GameManager::runWorld, fallback);
}

IRunParticles& RunHooks::Particles() {
  static NoParticles fallback;
  return HookOrFallback(&GameManager::runParticles, fallback);
}

IScorePopup& RunHooks::ScorePopup() {
  static NoScorePopup fallback;
  return HookOrFallback(&GameManager::scorePopup, fallback);
}

IMissionReports& RunHooks::Missions() {
  static NoMissions fallback;
  return HookOrFallback(&GameManager::missionReports, fallback);
}

IStuntSelector& RunHooks::StuntSelection() {
  static NoStuntSelector fallback;
  return HookOrFallback(&GameManager::stuntSelection, fallback);
}

IRunHud& RunHooks::Hud() {
  static NoHud fallback;
  return HookOrFallback(&GameManager::runHud, fallback);
}
