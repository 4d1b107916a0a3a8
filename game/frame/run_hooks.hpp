#pragma once
#include "game/frame/hub_interfaces.hpp"

/// The run services the surfer calls through the hub. A service that is not in the scene yet is
/// stood in for by one that does nothing and logs one warning naming it, the first time it is needed.
struct PlayerHooks {
  static IRunWorld& World();
  static IRunParticles& Particles();
  static IScorePopup& ScorePopup();
  static IMissionReports& Missions();
  static IStuntSelector& StuntSelection();
  static IRunHud& Hud();
};
