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

#include <string_view>

/// The state's enumeration name ("SURF"), as scripts and logs name it.
constexpr std::string_view ToString(PlayerState state) {
  switch (state) {
    case PlayerState::INTRO: return "INTRO";
    case PlayerState::SURF: return "SURF";
    case PlayerState::STUNT: return "STUNT";
    case PlayerState::RUN: return "RUN";
    case PlayerState::SKID: return "SKID";
    case PlayerState::FALL: return "FALL";
    case PlayerState::POWERUP: return "POWERUP";
    case PlayerState::FLYBOARD: return "FLYBOARD";
    case PlayerState::INWAVESTATE: return "INWAVESTATE";
  }
  return "";
}
