#include "game/player/player_hooks.hpp"

#include "engine/platform/log.hpp"
#include "game/frame/game_manager.hpp"

namespace {

/// Logs once per missing service, when it is first asked for.
class Missing {
 public:
  explicit Missing(const char* what) : what_(what) {}
  void Note() {
    if (warned_) return;
    warned_ = true;
    tl::Log::Warn("the run has no ", what_, " yet; its calls from the surfer do nothing");
  }

 private:
  const char* what_;
  bool warned_ = false;
};

struct NoWorld : IRunWorld {
  Missing missing{"level data (GameManager::runWorld)"};
  MovmentCaseType ObstacleMovmentCase() const override { return MovmentCaseType::MOVING; }
  void OnIntroReleased() override { missing.Note(); }
  void SetEnergyDistance(float, float) override { missing.Note(); }
};

struct NoParticles : IRunParticles {
  Missing missing{"run particles (GameManager::runParticles)"};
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

template <class I, class Default>
I& Pick(ServiceHook<I> GameManager::*hook, Default& fallback) {
  GameManager* hub = GameManager::instance;
  if (hub) {
    if (I* impl = (hub->*hook).Get()) return *impl;
  }
  return fallback;
}

}  // namespace

IRunWorld& PlayerHooks::World() {
  static NoWorld fallback;
  return Pick(&GameManager::runWorld, fallback);
}

IRunParticles& PlayerHooks::Particles() {
  static NoParticles fallback;
  return Pick(&GameManager::runParticles, fallback);
}

IScorePopup& PlayerHooks::ScorePopup() {
  static NoScorePopup fallback;
  return Pick(&GameManager::scorePopup, fallback);
}

IMissionReports& PlayerHooks::Missions() {
  static NoMissions fallback;
  return Pick(&GameManager::missionReports, fallback);
}

IStuntSelector& PlayerHooks::StuntSelection() {
  static NoStuntSelector fallback;
  return Pick(&GameManager::stuntSelection, fallback);
}

IRunHud& PlayerHooks::Hud() {
  static NoHud fallback;
  return Pick(&GameManager::runHud, fallback);
}
