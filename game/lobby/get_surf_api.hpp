#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/common/char_details.hpp"
#include "game/net/network_manager.hpp"

class GameManager;

/// The server's answer to `get_surf`, read leniently: a key that is missing or of the wrong type
/// keeps the default below, so a damaged reply starts a run with neutral values instead of failing.
struct GetSurfReply {
  std::string game_token;
  int ded_value = 0;  // energy cans a continue costs
  int h_score = 0;
  int l_dist = 0;
  int e_t = 0;  // s of stamina
  bool c_energy = false;
  /// The run's missions for the mission tracker; empty when the reply has none.
  std::optional<nlohmann::json> missions;
};

/// The `get_surf` request that opens a run, and its reply. The main menu's Surf button sends it, and
/// so do the run screens' retry, restart and surf-again buttons.
class GetSurfApi {
 public:
  static constexpr const char* kEndpoint = "get_surf";
  static constexpr int kTimeOut = 10;  // s

  /// The form fields of the request for the selected character (the common fields are added by
  /// the REST client).
  static NetworkManager::FormFields RequestFields(const CharDetails& character);
  /// Whether the reply grants the run (`response_code` 1).
  static bool IsAccepted(const nlohmann::json& reply);
  /// The reply's values; never throws.
  static GetSurfReply ParseReply(const nlohmann::json& reply);
  /// The refusal text of a reply that does not grant the run ("" when it has none).
  static std::string RefusalMessage(const nlohmann::json& reply);
  /// Stores the run data on the hub.
  static void Apply(const GetSurfReply& reply, GameManager& hub);
};
