/*
 * Converts an already parsed leaderboard reply into plain records, field by field. Text goes
 * through TextOf, which yields an empty string unless the value is a JSON string, and integers go
 * through ReplyInt with a fallback.
 */
#include "game/rankings/ranking_records.hpp"

#include "game/net/reply_numbers.hpp"

namespace {

using nlohmann::json;

std::string TextOf(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

LeaderBoardData ReadLeaderBoardData(const json& reply) {
  LeaderBoardData board;
  const auto it = reply.is_object() ? reply.find("lb") : reply.end();
  if (it == reply.end() || !it->is_object()) return board;
  const json& lb = *it;
  board.n = TextOf(lb, "n");
  board.i_d = TextOf(lb, "i_d");
  board.c_s_t = TextOf(lb, "c_s_t");
  board.e_time = ReplyInt(lb, "e_time", 0);
  board.lb_dur = TextOf(lb, "lb_dur");
  board.cur_event_id = ReplyInt(lb, "cur_event_id", 0);
  board.nxt_event_id = ReplyInt(lb, "nxt_event_id", 0);
  board.prev_event_id = ReplyInt(lb, "prev_event_id", 0);
  return board;
}

std::vector<Lb_Winner> ReadWinners(const json& reply) {
  std::vector<Lb_Winner> winners;
  const auto it = reply.is_object() ? reply.find("winners") : reply.end();
  if (it == reply.end() || !it->is_array()) return winners;
  for (const json& entry : *it) {
    if (!entry.is_object()) continue;
    Lb_Winner w;
    w.p = ReplyInt(entry, "p", 0);
    w.n = TextOf(entry, "n");
    // A score may arrive as a number or a string: 1500 is dumped to the text 1500, while a string
    // is kept exactly as sent.
    w.s = entry.contains("s") && entry["s"].is_number() ? entry["s"].dump() : TextOf(entry, "s");
    w.c_p = TextOf(entry, "c_p");
    w.r = ReplyInt(entry, "r", 0);
    // The fallback is -1, not the struct's 0, because 0 is a valid badge index and would show the
    // first badge.
    w.batch_id = ReplyInt(entry, "batch_id", -1);
    winners.push_back(std::move(w));
  }
  return winners;
}
