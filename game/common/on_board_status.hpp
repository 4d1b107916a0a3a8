#pragma once

/// Progress of the first-run tutorial.
enum class OnBoardStatus : int {
  Tap = 0,
  Release = 1,
  Profile = 2,
  Info = 3,
  StuntLoaded = 4,
  StuntInfo = 5,
  InWaveStuntInfo = 6,
  InWaveCompleted = 7,
  InWaveFailed = 8,
  AirStunt = 9,
  Completed = 10,
};
