#pragma once

/// The world-movement state of a run; only MOVING lets the world advance.
enum class MovmentCaseType : int {
  WAIT_FOR_INTRO = 0,
  MOVING = 1,
  WAIT_FOR_BOSS = 2,
  WAIT_FOR_POWERUP = 3,
  WAIT_FOR_STUNT = 4,
  WAIT_FOR_RESPAWN = 5,
};

enum class BossType : int {
  NONE = 0,
  KRAKEN = 1,
  SHARK = 2,
  VOLCANO = 3,
  PRIRTESHIP = 4,
};

/// The kinds of level part the spawner lays.
enum class SpawnObjectType : int {
  DEFAULT_EASY = 0,
  DEFAULT = 1,
  LAND = 2,
  COINS = 3,
  ON_POWERUP = 4,
  BOSS = 5,
  MINI_BOSS = 6,
  BOSS_OBSTACLES = 7,
  TEST = 8,
};
