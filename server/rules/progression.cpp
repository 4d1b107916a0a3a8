#include "server/rules/progression.hpp"

#include <algorithm>

namespace tls {

XpProgress ComputeXp(const Rules& rules, int64_t totalXp) {
  XpProgress p;
  int64_t rest = std::max<int64_t>(0, totalXp);
  for (const int span : rules.xpLevels) {
    if (rest < span) {
      p.inLevel = rest;
      p.levelSpan = span;
      p.percent = static_cast<int>(rest * 100 / span);
      p.text = std::to_string(rest) + "/" + std::to_string(span) + " XP";
      return p;
    }
    rest -= span;
    ++p.level;
  }
  // The top level: the bar stays full.
  p.levelSpan = rules.xpLevels.back();
  p.inLevel = p.levelSpan;
  p.percent = 100;
  p.text = "MAX";
  return p;
}

int64_t RepairCost(const Rules& rules, int damage) {
  return static_cast<int64_t>(std::clamp(damage, 0, 100)) * rules.repairCostPerDamage;
}

int EligibleSeconds(int stamina, int energy) {
  // The game budgets 30 minutes plus stamina x 6 / 10 minutes for a full character.
  const int budget = (30 + std::max(0, stamina) * 6 / 10) * 60;
  return budget * std::clamp(energy, 0, 100) / 100;
}

}  // namespace tls
