#pragma once
#include <nlohmann/json.hpp>

/// What every granted `get_surf` starts: the hub's run data and a new mission tracker. The main
/// menu's Surf button, surf again, the pause screen's restart and the tutorial's retry share it.
struct RunStart {
  /// A new tracker becomes the live one and caches `missions` (a "missions" array), or starts empty
  /// when it is null.
  static void StartRunMissions(const nlohmann::json* missions);
  /// Applies a granted reply: game token, continue price, high score, longest distance, stamina
  /// seconds, then the missions.
  static void ApplyGrantedReply(const nlohmann::json& reply);
  /// Ends the live mission tracker, if any.
  static void EndRunMissions();
};
