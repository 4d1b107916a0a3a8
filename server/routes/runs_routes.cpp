// Runs: opening a run, paying its continue, and taking its result exactly once.
#include "server/http/route_table.hpp"
#include "server/routes/mission_book.hpp"
#include "server/routes/views.hpp"
#include "server/rules/progression.hpp"
#include "server/rules/run_window.hpp"
#include "server/security/crypto.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tls {
namespace {

using nlohmann::json;

constexpr std::size_t kGameTokenRandomBytes = 8;
constexpr std::size_t kMaxGameId = 64;
constexpr std::size_t kMaxUnitId = 32;
constexpr std::size_t kMaxResultText = 1024;
constexpr std::size_t kMaxMissionsText = 16 * 1024;
constexpr std::size_t kMaxFieldText = 1024 * 1024;  // read whole, so an oversized field can be named
constexpr int64_t kMaxRideSeconds = 6 * 3600;
constexpr int64_t kRunRateWindowSeconds = 60;
constexpr std::size_t kEarnedBytes = 160;  // the keys and numbers of a run's earnings

// A run's token: the time in microseconds, then random bytes (32 hex characters in all). Tokens
// made one after another sort one after another, so a new run lands at the end of the runs' key
// index instead of on a page of its own: a random key dirties one more page per run in every
// commit. The random half keeps tokens of one microsecond apart. A token is no credential: a run is
// only ever looked up for the account that opened it.
std::string NewGameToken() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::string random = RandomHex(kGameTokenRandomBytes);
  if (random.empty()) return {};
  char prefix[17];
  std::snprintf(prefix, sizeof prefix, "%016llx", static_cast<unsigned long long>(micros));
  return prefix + random;
}

int Stamina(const Rules& rules, const Character& c) {
  const CharacterTemplate* t = rules.FindCharacter(c.templateKey);
  if (!t) return 0;
  const auto it = t->attr.find("stamina");
  return it == t->attr.end() ? 0 : it->second;
}

// get_surf's fields, its run token and the reply's fixed part, made before the transaction.
struct SurfRequest {
  std::optional<std::string> unitId;
  std::optional<int64_t> unitType;
  std::string gameToken;  // empty when the random source failed
  Reply reply;            // every key in its place; those read in the transaction still null
};

std::any PrepareSurf(const Form& form, const ServerContext& server) {
  SurfRequest in;
  in.unitId = form.Text("unit_id", kMaxUnitId);
  in.unitType = form.Int("unit_type", 0, 99);
  if (!in.unitId || !in.unitType) return in;
  in.gameToken = NewGameToken();
  Reply& r = in.reply = Done("Surf's up!");
  r["game_token"] = in.gameToken;
  r["ded_value"] = server.rules.continueCans;
  r["h_score"] = nullptr;
  r["l_dist"] = nullptr;
  r["e_t"] = nullptr;
  r["c_energy"] = server.rules.spawnEnergy ? 1 : 0;
  r["missions"] = nullptr;  // read once the run is committed, beside the writer rather than inside it
  r["coin_balance"] = nullptr;
  return in;
}

Reply GetSurf(Call& call) {
  auto& in = call.Prepared<SurfRequest>();
  if (!in.unitId || !in.unitType) return Failed("Invalid request");
  const auto character = call.tx.CharacterByUnit(call.account.id, *in.unitId, static_cast<int>(*in.unitType));
  if (!character) return Refused("You don't own this surfer.");
  if (character->energy <= 0) return Refused("ENERGIZE your Surfer/select different Surfer");
  if (character->damage >= 100) return Refused("Kindly REPAIR your Surf Board to Surf");
  const Rules& rules = call.rules();
  // Scripted instant runs would otherwise turn each run's small allowance into free coins. The
  // account's row keeps its last minute of runs, read with the session, so no run row is counted.
  const int64_t windowStart = call.now - kRunRateWindowSeconds + 1;
  std::optional<RunWindow> window;
  if (call.account.runWindow) window = RunWindow::Parse(*call.account.runWindow);
  if (!window) {
    // An account from before the window was kept (or a window that cannot be read) starts from its
    // runs, once: the rebuilt window is stored even when this run is refused.
    window = RunWindow(call.tx.RunOpensBySecond(call.account.id, windowStart));
    call.tx.SetRunWindow(call.account.id, window->Text());
  }
  window->ForgetBefore(windowStart);
  if (window->OpenedSince(windowStart) >= rules.maxRunsPerMinute) {
    return Refused("You are surfing too fast. Please wait a moment and try again.");
  }
  if (in.gameToken.empty()) return Failed("The server is busy. Please try again.");
  // A new run ends any run of the account still open: only one result can be pending at a time.
  call.tx.AbandonOpenRuns(call.account.id, call.now);
  Run run;
  run.gameId = in.gameToken;
  run.accountId = call.account.id;
  run.characterId = character->id;
  run.openedAt = call.now;
  run.dedValue = rules.continueCans;
  call.tx.InsertRun(run);
  window->Open(call.now);
  call.tx.SetRunWindow(call.account.id, window->Text());

  Reply r = std::move(in.reply);
  r["h_score"] = call.account.highScore;
  r["l_dist"] = call.account.longestDistance;
  r["e_t"] = EligibleSeconds(Stamina(rules, *character), character->energy);
  call.readAfterCommit.emplace_back("missions", [](Call& later, bool mayWrite) {
    return mayWrite ? std::optional(MissionListsLater(later)) : KnownMissionListsLater(later);
  });
  r["coin_balance"] = call.account.coins;
  return r;
}

std::optional<Run> OwnOpenRun(Call& call, const std::string& gameId) {
  auto run = call.tx.RunById(gameId);
  if (!run || run->accountId != call.account.id) return std::nullopt;
  return run;
}

Reply EnergyCanDeduct(Call& call) {
  const auto gameId = call.form.Text("game_id", kMaxGameId);
  if (!gameId) return Failed("Invalid request");
  const auto run = OwnOpenRun(call, *gameId);
  if (!run || run->state != RunState::Open) return Refused("This run has ended.");
  if (!run->cansCharged) {
    if (!call.tx.AddToWallet(call.account.id, 0, -run->dedValue)) return Refused("You don't have enough energy cans.");
    call.tx.ChargeRun(*gameId);
  }
  const auto account = call.tx.AccountById(call.account.id);
  Reply r = Done("Keep surfing!");
  r["energy_balance"] = account ? account->cans : 0;
  r["coin_balance"] = account ? account->coins : 0;
  return r;
}

struct RunResult {
  int64_t score = 0;
  int64_t coins = 0;
  int64_t rideTime = 0;
  int64_t distance = 0;
  int64_t damage = 0;
  int64_t xp = 0;
};

std::optional<RunResult> ParseResult(const std::string& text) {
  const json j = json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  RunResult r;
  const std::pair<const char*, int64_t*> fields[] = {{"score", &r.score},       {"coins", &r.coins},
                                                     {"ride_time", &r.rideTime}, {"distance", &r.distance},
                                                     {"damage", &r.damage},      {"xp", &r.xp}};
  for (const auto& [key, out] : fields) {
    if (!j.contains(key) || !j.at(key).is_number_integer()) return std::nullopt;
    *out = j.at(key).get<int64_t>();
    if (*out < 0) return std::nullopt;
  }
  return r;
}

// What a ride of this length can have earned; anything beyond is not a real run. Earnings scale
// with the ride, so a ride of no length earns nothing, and a ride cannot outlast the real time
// since its get_surf.
bool Plausible(const Rules& rules, const RunResult& r, const Run& run, int64_t now) {
  const int64_t t = r.rideTime;
  return (r.damage == 1 || r.damage == 2) && t <= kMaxRideSeconds &&
         t <= now - run.openedAt + rules.startSlackSeconds && r.distance <= rules.maxDistancePerSecond * t &&
         r.coins <= rules.maxCoinsPerSecond * t && r.xp <= rules.maxXpPerSecond * t &&
         r.score <= int64_t{rules.maxScorePerSecond} * t;
}

// update_score's fields, read, bounded and parsed before the transaction. Whether and how the
// result is refused is still decided in the transaction, in the order the client has always seen.
struct ScoreUpload {
  std::optional<std::string> gameId;
  bool tooLarge = false;
  std::optional<RunResult> result;  // nothing: absent, too large or malformed
  bool fieldsValid = false;         // the missions report and onboarding flag are readable
  bool onboarding = false;
  json missions;  // the run's mission report when it is an object
  Reply reply;    // an accepted run's answer, every key in its place; what the run earns still null
};

std::any PrepareScore(const Form& form, const ServerContext&) {
  ScoreUpload in;
  in.gameId = form.Text("game_id", kMaxGameId);
  const auto resultText = form.Text("result", kMaxFieldText);
  const auto missionsText = form.OptionalText("missions", kMaxFieldText);
  const auto onboarding = form.OptionalText("onboarding", 1);
  in.tooLarge = (resultText && resultText->size() > kMaxResultText) ||
                (missionsText && missionsText->size() > kMaxMissionsText);
  if (in.tooLarge) return in;
  if (resultText) in.result = ParseResult(*resultText);
  in.fieldsValid = missionsText && onboarding;
  if (!in.result || !in.fieldsValid) return in;
  in.onboarding = *onboarding == "Y";
  if (!missionsText->empty()) {
    json report = json::parse(*missionsText, nullptr, false);
    if (report.is_object()) in.missions = std::move(report);
  }
  Reply& r = in.reply = Done("Run saved.");
  r["relaunch"] = "N";
  r["r_scr"] = nullptr;
  return in;
}

Reply UpdateScore(Call& call) {
  // Every answer about a result is final ("S"): the game deletes a pending result the server has
  // answered, and an error would have it send the same unacceptable result at every login.
  auto& in = call.Prepared<ScoreUpload>();
  auto found = in.gameId ? call.tx.RunWithCharacter(*in.gameId) : std::nullopt;
  if (!found || found->run.accountId != call.account.id) return Refused("This run is not known.");
  Run* run = &found->run;
  if (run->state == RunState::Accepted) {
    // A repeat of a result already taken: the same answer, nothing credited again.
    json stored = json::parse(run->reply, nullptr, false);
    if (stored.is_object()) return Reply(stored);
  }
  if (run->state != RunState::Open) return Refused("This run has ended.");

  const Rules& rules = call.rules();
  const auto reject = [&](const char* msg) {
    run->state = RunState::Rejected;
    run->closedAt = call.now;
    call.tx.CloseRun(*run);
    return Refused(msg);
  };
  if (in.tooLarge) return reject("This run's result is too large to be accepted.");
  if (!in.result || !in.fieldsValid || !Plausible(rules, *in.result, *run, call.now)) {
    return reject("This run's result could not be accepted.");
  }
  const RunResult& result = *in.result;
  auto& character = found->character;
  if (!character) return Refused("This run is not known.");

  // The account was read in this transaction (and locked where writers run side by side), so its
  // best is current: a score that does not beat it is not written.
  const int64_t newBest = result.score > call.account.highScore ? result.score : 0;
  call.tx.CreditRun(call.account.id, result.coins, newBest, result.distance, call.now - run->openedAt,
                    in.onboarding);
  const int oldLevel = ComputeXp(rules, character->xp).level;
  character->xp += result.xp;
  character->energy = std::max(0, character->energy - rules.energyPerRun);
  character->damage = static_cast<int>(std::min<int64_t>(100, character->damage + rules.damagePerRun * result.damage));
  call.tx.UpdateCharacter(*character);
  if (in.missions.is_object()) ApplyRunMissions(call, in.missions, {result.rideTime, result.distance});

  const XpProgress xp = ComputeXp(rules, character->xp);
  Reply r = std::move(in.reply);
  if (xp.level > oldLevel) r["msg"] = "Level up!";
  // Written straight as text: this answer is serialised inside the transaction, to be stored.
  JsonWriter earned(kEarnedBytes);
  WriteXp(earned, xp)
      .Field("energy", character->energy)
      .Field("damage", character->damage)
      .Field("xp_add", result.xp);
  r["r_scr"] = earned.Finish();
  run->state = RunState::Accepted;
  run->closedAt = call.now;
  run->score = result.score;
  run->reply = ToBody(r);
  if (!call.tx.CloseRun(*run)) {
    call.tx.Discard();
    return Refused("This run has ended.");
  }
  return r;
}

}  // namespace

void AddRunRoutes(RouteTable& table) {
  table.Add("get_surf", {Access::Session, true, GetSurf, true, PrepareSurf});
  table.Add("energy_can_deduct", {Access::Session, true, EnergyCanDeduct});
  table.Add("update_score", {Access::Session, true, UpdateScore, true, PrepareScore});
}

}  // namespace tls
