#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/common/surf_result_data.hpp"

class GameManager;

/// A run's numbers as they are sent, each a 32-bit signed integer.
struct SurfData {
  int score = 0;
  int coins = 0;
  int ride_time = 0;  // s, rounded up
  int distance = 0;   // world units, rounded up
  int damage = 1;     // 1 for a run without a continue, 2 after the run's continue
  int xp = 0;

  /// From the hub's run counters; `respawnCount` is the continues taken in the run.
  static SurfData FromRun(const GameManager& hub, int respawnCount);
  /// Compact JSON with the six keys in the order above: the server and the pending file read it.
  std::string ToJson() const;
  bool operator==(const SurfData&) const = default;
};

/// The server's view of the character after a run (the reply's "r_scr").
struct ResultScore {
  int xp_level = 0;
  int c_xp = 0;
  int t_xp = 0;
  int p_p = 0;
  std::string d_xp;
  int energy = 0;  // percent
  int damage = 0;  // percent
  int xp_add = 0;

  /// The reply's "r_scr"; nullopt when it is missing or not an object, so the caller treats the
  /// reply as a failed upload. Fields of the wrong type keep their defaults.
  static std::optional<ResultScore> FromReply(const nlohmann::json& reply);
};

/// Pure rules of the result screen, kept apart so they can be checked without a scene.
struct ResultRules {
  static constexpr int kMaxLevel = 10;  // the level from which the second shield and bar art show

  /// A first run (server high score 0) is always a high score; an equal score is not.
  static bool IsNewHighScore(int serverHighScore, float runScore);
  /// "mm'm : 'ss's'" of whole seconds.
  static std::string RideTimeText(int seconds);
  /// The record stored and sent for the run.
  static SurfResultData BuildResult(const std::string& gameId, const SurfData& numbers, const std::string& missions);
};
