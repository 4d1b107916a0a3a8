/*
 * Holds the fixed data of the stunts and the formula for the stunt clock. The functions keep no
 * state; `StuntState` uses the rows for scores and animator numbers, the names for the popup, and
 * the rate to play its curves slower on higher jumps.
 */
#include "game/player/stunt_table.hpp"

#include <algorithm>

StuntRow StuntTableRow(Stunt stunt) {
  switch (stunt) {
    case Stunt::AERIAL: return {20, 1, 0};
    case Stunt::CARVE: return {100, 4, 1};
    case Stunt::VORTASPIN: return {200, 1, 0};
    case Stunt::BOTTOMTURN: return {250, 4, 1};
    case Stunt::RODEO: return {300, 1, 0};
    case Stunt::THREE60: return {350, 8, 1};
    case Stunt::NOSERIDE: return {400, 5, 1};
    case Stunt::KICKFLIP: return {450, 2, 0};
    case Stunt::TUBERIDE: return {100, 7, 1};
    case Stunt::SWITCHSTANCE: return {550, 6, 1};
    case Stunt::SUPERMAN: return {600, 3, 0};
    // Shares animator number 1 with AERIAL and VORTASPIN; without a score, a caller has to supply
    // its own fallback.
    case Stunt::MEDIUMJUMP: return {std::nullopt, 1, std::nullopt};
    default: return {};
  }
}

std::string StuntName(Stunt stunt) {
  switch (stunt) {
    case Stunt::NONE: return "NONE";
    case Stunt::AERIAL: return "AERIAL";
    case Stunt::CARVE: return "CARVE";
    case Stunt::VORTASPIN: return "VORTASPIN";
    case Stunt::BOTTOMTURN: return "BOTTOMTURN";
    case Stunt::RODEO: return "RODEO";
    case Stunt::THREE60: return "THREE60";
    case Stunt::NOSERIDE: return "NOSERIDE";
    case Stunt::KICKFLIP: return "KICKFLIP";
    case Stunt::TUBERIDE: return "TUBERIDE";
    case Stunt::SWITCHSTANCE: return "SWITCHSTANCE";
    case Stunt::SUPERMAN: return "SUPERMAN";
    case Stunt::MEDIUMJUMP: return "MEDIUMJUMP";
    case Stunt::ANY_AIR_STUNT: return "ANY_AIR_STUNT";
    case Stunt::ANY_WAVE_STUNT: return "ANY_WAVE_STUNT";
  }
  // A value outside the enumeration is shown as its number.
  return std::to_string(static_cast<int>(stunt));
}

float StuntClockRate(float velocity, float minimum, float maximum) {
  // An empty or reversed range would divide by zero or flip the scale, so the clock runs at normal
  // speed.
  if (maximum <= minimum) return 1.f;
  const float v = std::clamp(velocity, minimum, maximum);
  // For the range 5 to 25, a velocity of 10 lies a quarter of the way up: (1 − 0.25) · 0.5 + 0.5 =
  // 0.875.
  return (1.f - (v - minimum) / (maximum - minimum)) * 0.5f + 0.5f;
}
