#pragma once

/// The surfer's state, as each state announces it when entered.
enum class PlayerState : int {
  INTRO = 0,
  SURF = 1,
  STUNT = 2,
  RUN = 3,
  SKID = 4,
  FALL = 5,
  POWERUP = 6,
  FLYBOARD = 7,
  INWAVESTATE = 8,
};
