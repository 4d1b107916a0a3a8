#pragma once
#include "game/frame/hub_interfaces.hpp"

/// The run's services as either half of the run reaches the other through the hub. A service that is
/// not in the scene yet is stood in for by one that does nothing and logs one warning naming it, the
/// first time it is needed.
struct RunHooks {
  static ISurfer& Surfer();
  static IRunWorld& World();
  static IRunParticles& Particles();
  static IScorePopup& ScorePopup();
  static IMissionReports& Missions();
  static IStuntSelector& StuntSelection();
  static IRunHud& Hud();
};
