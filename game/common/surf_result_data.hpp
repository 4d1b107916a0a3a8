#pragma once
#include <string>

#include <nlohmann/json.hpp>

/// A finished run's result as stored in the pending-result file and sent to the server.
struct SurfResultData {
  std::string game_id;   // the run's game token
  std::string missions;  // mission progress as JSON text, or empty
  std::string result;    // the run's numbers as compact JSON text
  bool operator==(const SurfResultData&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SurfResultData, game_id, missions, result)
