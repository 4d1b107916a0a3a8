#pragma once
#include <functional>

#include <nlohmann/json.hpp>

struct ResponseData;

/// What every granted `get_surf` starts: the hub's run data and a new mission tracker. The main
/// menu's Surf button, surf again, the pause screen's restart and the tutorial's retry share it.
struct RunStart {
  /// Applies a granted reply: game token, continue price, high score, longest distance, stamina
  /// seconds, then a new mission tracker with the reply's missions.
  static void ApplyGrantedReply(const nlohmann::json& reply);
  /// Puts the run's character back in its lobby pose under the lobby's set.
  static void CharacterToLobby();
  /// Ends the live mission tracker, if any.
  static void EndRunMissions();
  /// Asks for the next run of the selected character under the full loading screen: the REST
  /// client's retry and cancel are `retry` and `cancel`; a granted reply is applied (the old mission
  /// tracker ends only then) before `granted` runs; a refusal hides the loading screen and shows
  /// the server's word in an "INFO" toast.
  static void RequestRun(std::function<void()> retry, std::function<void()> cancel,
                         std::function<void(const nlohmann::json& reply)> granted);
};
