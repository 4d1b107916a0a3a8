#pragma once

/// A stunt of the surfer; the two ANY_ values stand for a whole group in missions.
enum class Stunt : int {
  NONE = 0,
  AERIAL = 1,
  CARVE = 2,
  VORTASPIN = 3,
  BOTTOMTURN = 4,
  RODEO = 5,
  THREE60 = 6,
  NOSERIDE = 7,
  KICKFLIP = 8,
  TUBERIDE = 9,
  SWITCHSTANCE = 10,
  SUPERMAN = 11,
  MEDIUMJUMP = 12,
  ANY_AIR_STUNT = 101,
  ANY_WAVE_STUNT = 102,
};
