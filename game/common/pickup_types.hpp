#pragma once

/// A power-up of a run; the run's power-up durations are indexed by (value − 1).
enum class PowerUpType : int {
  NONE = 0,
  MAGNET = 1,
  SHIELD = 2,
  MULTIPIER = 3,
  FLY_BOARD = 4,
};

/// A collectable that is not a coin or a power-up.
enum class CollectableType : int {
  NONE = 0,
  PUZZLE = 1,  // a letter of the run's word
  XP = 2,
  Energy = 3,
};
