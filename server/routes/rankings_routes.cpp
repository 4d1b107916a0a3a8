// Rankings: the all-time top scores and the weekly tournament events.
#include "server/http/route_table.hpp"
#include "server/routes/views.hpp"

namespace tls {
namespace {

constexpr int kTournament = 1;
constexpr int kTopScore = 2;
constexpr int64_t kMaxEventId = 1000000;

// Builds one row of either board. The score goes out as text, an empty nickname gets a substitute,
// and a character key without a template gives batch 0.
Reply Winner(const Rules& rules, const RankEntry& e, int64_t position, bool you, int64_t reward) {
  const CharacterTemplate* t = rules.FindCharacter(e.characterKey);
  Reply w = Reply::object();
  w["p"] = position;
  w["n"] = e.nickname.empty() ? "Surfer" : e.nickname;
  w["s"] = std::to_string(e.score);
  w["c_p"] = you ? "Y" : "N";
  w["r"] = reward;
  w["batch_id"] = t ? t->batchId : 0;
  return w;
}

// Positions start at 1 and the reward table at index 0: with three rewards, position 3 reads index
// 2, while positions 0 and 4 earn nothing.
int64_t Reward(const Rules& rules, int64_t position) {
  return position >= 1 && position <= static_cast<int64_t>(rules.tournamentRewards.size())
             ? rules.tournamentRewards[static_cast<std::size_t>(position - 1)]
             : 0;
}

Reply TopScoreBoard(Call& call) {
  const Rules& rules = call.rules();
  Reply winners = Reply::array();
  bool listed = false;
  int64_t position = 0;
  for (const RankEntry& e : call.tx.TopScores(rules.winnersShown)) {
    const bool you = e.accountId == call.account.id;
    listed = listed || you;
    winners.push_back(Winner(rules, e, ++position, you, 0));
  }
  const int64_t rank = call.tx.TopScoreRank(call.account.id);
  // A player outside the shown rows gets one extra row at the end with their real rank. With 10
  // rows shown and rank 57, the eleventh row has position 57. A rank of zero or less adds no row.
  if (!listed && rank > 0) {
    const auto self = SelectedCharacter(call);
    winners.push_back(Winner(rules, {call.account.id, call.account.nickname, call.account.highScore,
                                     self ? self->templateKey : ""},
                             rank, true, 0));
  }
  Reply r = Done("");
  r["lb"] = {{"n", rules.topScoreName}, {"i_d", "N"},       {"c_s_t", "N"},        {"e_time", 0},
             {"lb_dur", "All time"},   {"cur_event_id", 0}, {"nxt_event_id", 0}, {"prev_event_id", 0}};
  r["winners"] = winners;
  return r;
}

Reply TournamentBoard(Call& call, int64_t eventId) {
  const Rules& rules = call.rules();
  if (call.account.guest) {
    return Refused("Rankings/Leaderboards are available only for Registered users.\nSign In to Continue.");
  }
  // This must come before the division below, which rounds towards zero: a moment just before the
  // start would otherwise count as event 1.
  if (call.now < rules.tournamentStart) return Refused("The first tournament has not started yet.");
  // Events follow each other without gaps and are numbered from 1. With a start of 1000, a
  // duration of 100 and a current time of 1250, this gives 250 / 100 + 1 = 3.
  const int64_t current = (call.now - rules.tournamentStart) / rules.tournamentDuration + 1;
  // An id of 0 asks for the current event.
  if (eventId == 0) eventId = current;
  if (eventId > current) return Refused("This tournament has not started yet.");
  // In the same example event 3 runs from 1200 to 1300, and its end is the start of event 4.
  const int64_t from = rules.tournamentStart + (eventId - 1) * rules.tournamentDuration;
  const int64_t to = from + rules.tournamentDuration;

  Reply winners = Reply::array();
  bool listed = false;
  int64_t position = 0;
  for (const RankEntry& e : call.tx.TournamentTop(from, to, rules.winnersShown)) {
    const bool you = e.accountId == call.account.id;
    listed = listed || you;
    ++position;
    winners.push_back(Winner(rules, e, position, you, Reward(rules, position)));
  }
  const int64_t score = call.tx.TournamentScore(call.account.id, from, to);
  // A negative score adds no row for the player, but a score of zero does.
  if (!listed && score >= 0) {
    const int64_t rank = call.tx.TournamentRank(call.account.id, score, from, to);
    const auto self = SelectedCharacter(call);
    // The reward follows the real rank and not the row's place in the list, so it is right even
    // when the reward table is longer than the rows shown.
    winners.push_back(Winner(rules, {call.account.id, call.account.nickname, score, self ? self->templateKey : ""},
                             rank, true, Reward(rules, rank)));
  }
  const bool running = eventId == current;
  Reply r = Done("");
  // A next or previous id of 0 means there is no event to go to on that side: the current event
  // has no next one, and event 1 has no previous one.
  r["lb"] = {{"n", rules.tournamentName + " #" + std::to_string(eventId)},
             {"i_d", "N"},
             {"c_s_t", running ? "Y" : "N"},
             {"e_time", running ? to - call.now : 0},
             {"lb_dur", running ? "" : "Ended"},
             {"cur_event_id", eventId},
             {"nxt_event_id", eventId < current ? eventId + 1 : 0},
             {"prev_event_id", eventId > 1 ? eventId - 1 : 0}};
  r["winners"] = winners;
  return r;
}

Reply GetRankings(Call& call) {
  const auto id = call.form.Int("lb_id", 0, kMaxEventId);
  const auto type = call.form.Int("lb_type", kTournament, kTopScore);
  // Both fields must be valid for either board, although the all-time board does not use the event
  // id.
  if (!id || !type) return Failed("Invalid request");
  return *type == kTopScore ? TopScoreBoard(call) : TournamentBoard(call, *id);
}

}  // namespace

void AddRankingRoutes(RouteTable& table) { table.Add("get_rankings", {Access::Session, false, GetRankings}); }

}  // namespace tls
