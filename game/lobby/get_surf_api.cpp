/*
 * Builds the form that opens a run, reads the answer and copies it to the hub. Apply does not test
 * the reply's code, so the caller checks IsAccepted first and takes RefusalMessage otherwise.
 */
#include "game/lobby/get_surf_api.hpp"

#include "game/frame/game_manager.hpp"
#include "game/net/reply_numbers.hpp"

namespace {

using nlohmann::json;

/// An integer value of `key`, or `fallback` when it is missing, not a number or out of range.
int IntOf(const json& reply, const char* key, int fallback) { return ReplyInt(reply, key, fallback); }

std::string TextOf(const json& reply, const char* key) {
  const auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

NetworkManager::FormFields GetSurfApi::RequestFields(const CharDetails& character) {
  return {{"unit_id", character.unit_id}, {"unit_type", std::to_string(character.unit_type)}};
}

// A missing code reads as 0 and so counts as a refusal.
bool GetSurfApi::IsAccepted(const json& reply) { return reply.is_object() && IntOf(reply, "response_code", 0) == 1; }

GetSurfReply GetSurfApi::ParseReply(const json& reply) {
  GetSurfReply out;
  if (!reply.is_object()) return out;
  out.game_token = TextOf(reply, "game_token");
  // The fallback is the member's own default, so the neutral values are kept in GetSurfReply
  // alone.
  out.ded_value = IntOf(reply, "ded_value", out.ded_value);
  out.h_score = IntOf(reply, "h_score", out.h_score);
  out.l_dist = IntOf(reply, "l_dist", out.l_dist);
  out.e_t = IntOf(reply, "e_t", out.e_t);
  // Only 1 gives true; 0, 2 or a missing key gives false.
  out.c_energy = IntOf(reply, "c_energy", 0) == 1;
  if (const auto it = reply.find("missions"); it != reply.end() && it->is_array()) out.missions = *it;
  return out;
}

std::string GetSurfApi::RefusalMessage(const json& reply) { return reply.is_object() ? TextOf(reply, "msg") : ""; }

// The missions are not stored here; the caller has to take them from the parsed reply.
void GetSurfApi::Apply(const GetSurfReply& reply, GameManager& hub) {
  hub.game_token = reply.game_token;
  hub.respawn_energyCan_count = reply.ded_value;
  hub.highScore = reply.h_score;
  hub.longestSurf = reply.l_dist;
  hub.eligileSurfTime = reply.e_t;
  hub.canSpawnEnergy = reply.c_energy;
}
