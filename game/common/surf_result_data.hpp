#pragma once
#include <map>
#include <string>

#include <nlohmann/json.hpp>

/// A finished run's result as stored in the pending-result file and sent to the server.
struct SurfResultData {
  std::string game_id;   // the run's game token
  std::string missions;  // mission progress as JSON text, or empty
  std::string result;    // the run's numbers as compact JSON text
  bool operator==(const SurfResultData&) const = default;

  /// The update_score form: game_id and result always, missions when not empty, onboarding "Y"
  /// only when `onBoarding` (the hub's value at the moment the form is built) is "Y".
  std::map<std::string, std::string> getDicValues(const std::string& onBoarding) const {
    std::map<std::string, std::string> fields = {{"game_id", game_id}, {"result", result}};
    if (!missions.empty()) fields["missions"] = missions;
    if (onBoarding == "Y") fields["onboarding"] = "Y";
    return fields;
  }
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SurfResultData, game_id, missions, result)
