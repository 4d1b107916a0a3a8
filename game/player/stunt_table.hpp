#pragma once
#include <optional>
#include <string>

#include "game/common/stunt.hpp"

/// One row of the stunt table: the score a stunt pays, the animator's "Stunt" number, and its kind
/// (0 an air stunt, 1 a wave stunt). Empty fields leave the previous values in place.
struct StuntRow {
  std::optional<int> score;
  std::optional<int> animatorInt;
  std::optional<int> category;
};

/// The row of `stunt`; NONE and the mission groups change nothing.
StuntRow StuntTableRow(Stunt stunt);

/// The enumeration name ("AERIAL"), as the score popup shows it.
std::string StuntName(Stunt stunt);

/// Rate of the stunt clock for a take-off at `velocity`: 1 at `minimum`, 0.5 at `maximum`; the velocity
/// is clamped to [minimum, maximum] so a very fast take-off never stops or reverses the clock.
float StuntClockRate(float velocity, float minimum, float maximum);
