#pragma once

/// What a mission counts.
enum class MissionsType : int {
  None = 0,
  Collectables = 1,
  Obstacles = 2,
  Distance = 3,
  Stunt = 4,
  Land = 5,
  Boss = 6,
  Play = 7,
  Time = 8,
};

/// The any-of-a-group kinds tracked beside a specific id (any main or mini boss; any air or wave stunt).
enum class SubMissionType : int {
  None = 0,
  ONE = 101,
  TWO = 102,
};
