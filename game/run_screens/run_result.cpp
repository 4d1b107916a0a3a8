/*
 * Turns the hub's run counters into the record that is sent, and the server's reply back into
 * numbers. FromRun feeds ToJson, whose text BuildResult places in the record; FromReply covers the
 * way back.
 */
#include "game/run_screens/run_result.hpp"

#include <climits>
#include <cmath>
#include <cstdio>

#include "game/frame/game_manager.hpp"
#include "game/net/reply_numbers.hpp"

namespace {

/// Rounds up into the int range: a run cannot overflow the record, whatever the counters hold.
int CeilToInt(float value) {
  // NaN and both infinities become 0, not a limit of the range.
  if (!std::isfinite(value)) return 0;
  const double up = std::ceil(static_cast<double>(value));
  // The limits are tested before the cast, since casting an out-of-range double to int is
  // undefined: 3e9 gives 2147483647, 12.1 gives 13.
  if (up >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (up <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(up);
}

}  // namespace

SurfData SurfData::FromRun(const GameManager& hub, int respawnCount) {
  SurfData d;
  d.score = CeilToInt(hub.InGameScore());
  d.coins = hub.InGameCoinsCollected();
  d.ride_time = CeilToInt(hub.inGameRideTime);
  d.distance = CeilToInt(hub.inGameRideDistance);
  d.damage = respawnCount + 1;
  d.xp = hub.InGameXPGained;
  return d;
}

std::string SurfData::ToJson() const {
  // The ordered type keeps insertion order; plain `json` would sort the keys and put `coins`
  // first.
  nlohmann::ordered_json j;
  j["score"] = score;
  j["coins"] = coins;
  j["ride_time"] = ride_time;
  j["distance"] = distance;
  j["damage"] = damage;
  j["xp"] = xp;
  return j.dump();
}

std::optional<ResultScore> ResultScore::FromReply(const nlohmann::json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto it = reply.find("r_scr");
  if (it == reply.end() || !it->is_object()) return std::nullopt;
  const nlohmann::json& r = *it;
  ResultScore s;
  s.xp_level = ReplyInt(r, "xp_level", 0);
  s.c_xp = ReplyInt(r, "c_xp", 0);
  s.t_xp = ReplyInt(r, "t_xp", 0);
  s.p_p = ReplyInt(r, "p_p", 0);
  if (const auto d = r.find("d_xp"); d != r.end()) {
    // Accepts text or a number: 250 becomes "250", while null or an object leaves an empty string.
    s.d_xp = d->is_string() ? d->get<std::string>() : d->is_number() ? d->dump() : std::string();
  }
  s.energy = ReplyInt(r, "energy", 0);
  s.damage = ReplyInt(r, "damage", 0);
  s.xp_add = ReplyInt(r, "xp_add", 0);
  return s;
}

bool ResultRules::IsNewHighScore(int serverHighScore, float runScore) {
  return serverHighScore == 0 || runScore > static_cast<float>(serverHighScore);
}

std::string ResultRules::RideTimeText(int seconds) {
  // Minutes do not roll into hours: 3725 gives "62m : 05s", and -5 gives "00m : 00s".
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02dm : %02ds", seconds / 60, seconds % 60);
  return text;
}

SurfResultData ResultRules::BuildResult(const std::string& gameId, const SurfData& numbers,
                                        const std::string& missions) {
  // Filled by position, with missions second although they are the last parameter; swapping two
  // strings would still compile.
  return SurfResultData{gameId, missions, numbers.ToJson()};
}
