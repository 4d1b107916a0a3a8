#pragma once

#include "server/rules/rules.hpp"

#include <cstdint>
#include <string>

namespace tls {

/// A character's level as the game shows it, from its total XP.
struct XpProgress {
  int level = 1;
  int64_t inLevel = 0;     // c_xp: XP gathered within the level
  int64_t levelSpan = 0;   // t_xp: XP the level takes
  int percent = 0;         // p_p
  std::string text;        // d_xp
};

XpProgress ComputeXp(const Rules& rules, int64_t totalXp);

/// Coins a board repair costs at `damage` percent.
int64_t RepairCost(const Rules& rules, int damage);

/// Seconds of stamina a run gives a character: the game's own budget scaled by its energy.
int EligibleSeconds(int stamina, int energy);

}  // namespace tls
