#pragma once

#include "server/http/call.hpp"

#include <nlohmann/json.hpp>

namespace tls {

/// The account's current mission lists with their progress and claim states, as the game reads
/// them, in two steps: the states are read now, inside the transaction (states of missions seen
/// for the first time in a period are created here); the returned function builds the lists from
/// them and needs no transaction.
std::function<Reply()> MissionListsLater(Call& call);
/// The same in a transaction that may not write: nothing when a list has a mission without a state
/// in the current period yet (it is created by `MissionListsLater`).
std::optional<std::function<Reply()>> KnownMissionListsLater(Call& call);

/// What a run may move mission progress by: its accepted ride time (s) and distance.
struct RunBounds {
  int64_t rideTime = 0;
  int64_t distance = 0;
};

/// Applies a run's mission report (the game's sync JSON, already parsed). Unknown missions,
/// kinds and keys are skipped; progress never moves backwards or past a target, and never by
/// more than the run could have earned.
void ApplyRunMissions(Call& call, const nlohmann::json& report, const RunBounds& bounds);

}  // namespace tls
