/*
 * Turns stored mission progress into the lists sent to players, and raises that progress from the
 * report of a run. Progress is a JSON text per account, period and mission, and KindProgress is
 * the one reading of it that both the records and the completion test rely on. Listing has two
 * steps: states are read, and created if allowed, while the transaction is at hand, and the
 * returned function builds the reply from them later. A run report only moves missions that
 * already have an open state, so the states must have been created by a listing first.
 */
#include "server/routes/mission_book.hpp"

#include "server/http/json_writer.hpp"
#include "server/security/crypto.hpp"

#include <algorithm>
#include <set>
#include <tuple>

namespace tls {
namespace {

using nlohmann::json;

constexpr std::size_t kTransIdBytes = 16;

// A kind with types stores an object of counts per type; one without stores a single integer under
// its name.
bool IsCounting(const MissionKind& kind) { return !kind.types.empty(); }

// Missing or wrongly typed values count as 0. Each type is capped by itself, so a surplus in one
// cannot stand in for another: caps of 3 and 5 with 4 and 2 stored give 3 + 2 = 5.
int64_t KindProgress(const MissionKind& kind, const json& progress) {
  if (!progress.is_object() || !progress.contains(kind.name)) return 0;
  const json& value = progress.at(kind.name);
  if (IsCounting(kind)) {
    if (!value.is_object()) return 0;
    int64_t sum = 0;
    for (const auto& [key, spec] : kind.types) {
      if (value.contains(key) && value.at(key).is_number_integer()) {
        sum += std::clamp<int64_t>(value.at(key).get<int64_t>(), 0, spec.first);
      }
    }
    return sum;
  }
  return value.is_number_integer() ? std::clamp<int64_t>(value.get<int64_t>(), 0, kind.target) : 0;
}

// Every kind must reach its own target, and a mission without kinds counts as complete.
bool MissionComplete(const MissionDef& def, const json& progress) {
  return std::all_of(def.kinds.begin(), def.kinds.end(),
                     [&](const MissionKind& k) { return KindProgress(k, progress) >= k.target; });
}

// Parsing runs without exceptions, so broken text becomes an empty object and the mission reads as
// not started.
json ParseProgress(const std::string& text) {
  json j = json::parse(text, nullptr, false);
  return j.is_object() ? j : json::object();
}

// A mission's record is written straight as text: every get_surf and get_missions sends a record
// per mission, and building them as trees of values cost more than the rest of the reply.
void WriteKind(JsonWriter& w, const MissionKind& kind, const json& progress, bool missionDone) {
  const int64_t done = KindProgress(kind, progress);
  constexpr int64_t kNone = 0;
  w.Open(kind.name);
  w.Field("t", kNone).Field("startTime_Local", kNone).Field("t_v", kind.target).Field("c", kNone);
  w.Field("pc", kind.completions).Field("cs", kNone).Field("v", kind.visit);
  if (IsCounting(kind)) {
    const json stored = progress.contains(kind.name) ? progress.at(kind.name) : json::object();
    w.Open("types");
    for (const auto& [key, spec] : kind.types) {
      int64_t keyProgress = 0;
      // The same clamp as in KindProgress, so the types' progress adds up to the kind's p_v.
      if (stored.is_object() && stored.contains(key) && stored.at(key).is_number_integer()) {
        keyProgress = std::clamp<int64_t>(stored.at(key).get<int64_t>(), 0, spec.first);
      }
      w.Open(key).Field("count", spec.first).Field("progress", keyProgress).Field("t", spec.second);
      w.Field("startTime", kNone).Field("d", kNone).Close();
    }
    w.Close();
  }
  // Once the mission is no longer open each kind is flagged complete, even if its stored progress
  // is below a target in the current rules.
  w.Field("p_v", done).Field("progress", kNone).Field("co", int64_t{missionDone || done >= kind.target ? 1 : 0});
  w.Field("d", kNone).Close();
}

Reply MissionRecord(const MissionListDef& list, const MissionDef& def, const MissionState& state) {
  constexpr std::size_t kRecordBytes = 1024;
  const json progress = ParseProgress(state.progress);
  const bool done = state.status != MissionStatus::Open;
  JsonWriter w(kRecordBytes);
  int64_t target = 0;
  int64_t value = 0;
  w.Open("t_param");
  for (const MissionKind& kind : def.kinds) {
    WriteKind(w, kind, progress, done);
    target += kind.target;
    // A finished mission counts its full targets. For an open one with targets 10 and 5 and
    // progress 4 and 5, the totals are 9 of 15, which gives 60 percent below.
    value += done ? kind.target : KindProgress(kind, progress);
  }
  w.Close();
  w.Field("m_txt", def.text).Field("reward", def.reward).Field("t_v", target).Field("p_v", value);
  // The cap at 100 matters because a counting kind is limited by its types' caps, not by its
  // target, so the value can pass the target.
  w.Field("p_p", target > 0 ? std::min<int64_t>(100, value * 100 / target) : 0).Field("icon", def.icon);
  w.Field("btn_status", static_cast<int64_t>(state.status)).Field("mode", list.mode).Field("trans_id", state.transId);
  w.Field("mission_id", def.missionId).Field("tracking_source", int64_t{1});
  return w.Finish();
}

std::map<int, MissionState> StatesFor(Call& call, const MissionListDef& list, const std::string& period) {
  std::map<int, MissionState> byId;
  for (MissionState& s : call.tx.MissionStates(call.account.id, period)) byId.emplace(s.missionId, std::move(s));
  return byId;
}

}  // namespace

// The lists' states read now, the lists built later; a state missing in its period is created when
// the transaction may write, and otherwise makes the read give up.
static std::optional<std::function<Reply()>> MissionLists(Call& call, bool mayWrite) {
  struct ListStates {
    // Points into the rules rather than copying, so the rules must outlive the function that
    // MissionLists returns.
    const MissionListDef* list;
    std::map<int, MissionState> states;
    int64_t end;
  };
  const auto& lists = call.rules().missionLists;
  std::vector<std::string> periods;
  // Built in list order, so periods[i] belongs to lists[i] below.
  for (const MissionListDef& list : lists) periods.push_back(PeriodKey(list.period, call.now));
  // Every list's states in one read; a state belongs to the list of its period that names its id.
  std::vector<MissionState> all = call.tx.MissionStatesOfPeriods(call.account.id, periods);
  std::vector<ListStates> read;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const MissionListDef& list = lists[i];
    const std::string& period = periods[i];
    const auto [start, end] = PeriodBounds(list.period, call.now);
    std::map<int, MissionState> states;
    for (const MissionState& s : all) {
      if (s.period == period) states.emplace(s.missionId, s);
    }
    for (const MissionDef& def : list.missions) {
      if (states.count(def.missionId)) continue;
      // One missing state gives up the whole read, and nothing has been inserted by then.
      if (!mayWrite) return std::nullopt;
      MissionState fresh{call.account.id, period, def.missionId, "{}", MissionStatus::Open, RandomHex(kTransIdBytes)};
      call.tx.InsertMissionState(fresh);
      // The new state also goes into the map, so the lookup with at() finds every mission when the
      // list is built.
      states.emplace(def.missionId, fresh);
    }
    read.push_back({&list, std::move(states), end});
  }
  // Captures the states and the time by value and not the call, so it needs no transaction when it
  // runs.
  return [read = std::move(read), now = call.now]() -> Reply {
    Reply lists = Reply::array();
    for (const ListStates& l : read) {
      Reply missions = Reply::array();
      for (const MissionDef& def : l.list->missions) {
        missions.push_back(MissionRecord(*l.list, def, l.states.at(def.missionId)));
      }
      Reply entry = Reply::object();
      entry["end_time"] = l.list->period == Period::None ? 0 : l.end - now;
      entry["i_d"] = "N";
      entry["missions"] = missions;
      lists.push_back(entry);
    }
    return lists;
  };
}

// Dereferenced unchecked because only a read that may not write comes back empty.
std::function<Reply()> MissionListsLater(Call& call) { return *MissionLists(call, true); }

std::optional<std::function<Reply()>> KnownMissionListsLater(Call& call) { return MissionLists(call, false); }

void ApplyRunMissions(Call& call, const json& report, const RunBounds& bounds) {
  if (!report.is_object()) return;
  const Rules& rules = call.rules();
  // The most events of one type a run may add: 60 seconds at 2 per second allow 121.
  const int64_t maxEvents = bounds.rideTime * rules.maxMissionEventsPerSecond + 1;
  // Missions touched by this report, with their updated progress.
  std::map<std::pair<const MissionListDef*, int>, std::pair<MissionState, json>> touched;
  std::map<const MissionListDef*, std::map<int, MissionState>> statesByList;
  // One entry per mission and kind counts: a repeated entry would add the per-run bound again.
  std::set<std::tuple<const MissionListDef*, int, std::string>> counted;

  for (const auto& [kindName, entries] : report.items()) {
    if (!entries.is_array()) continue;
    for (const json& entry : entries) {
      if (!entry.is_object() || !entry.contains("id") || !entry.at("id").is_number_integer() ||
          !entry.contains("mode") || !entry.at("mode").is_string()) {
        continue;
      }
      const std::string mode = entry.at("mode").get<std::string>();
      const int64_t id = entry.at("id").get<int64_t>();
      for (const MissionListDef& list : rules.missionLists) {
        if (list.mode != mode) continue;
        for (const MissionDef& def : list.missions) {
          if (def.missionId != id) continue;
          const auto kind = std::find_if(def.kinds.begin(), def.kinds.end(),
                                         [&](const MissionKind& k) { return k.name == kindName; });
          if (kind == def.kinds.end()) continue;
          // The kind is part of the key, so one mission can still advance through several kinds in
          // the same report.
          if (!counted.emplace(&list, def.missionId, kind->name).second) continue;
          auto key = std::make_pair(&list, def.missionId);
          if (!touched.count(key)) {
            auto listStates = statesByList.find(&list);
            if (listStates == statesByList.end()) {
              listStates = statesByList.emplace(&list, StatesFor(call, list, PeriodKey(list.period, call.now))).first;
            }
            const auto state = listStates->second.find(def.missionId);
            // Missions already claimable or beyond are left alone, and a missing state is skipped,
            // not created.
            if (state == listStates->second.end() || state->second.status != MissionStatus::Open) continue;
            touched.emplace(key, std::make_pair(state->second, ParseProgress(state->second.progress)));
          }
          json& progress = touched.at(key).second;
          if (IsCounting(*kind)) {
            const json& reported = entry.contains("t") ? entry.at("t") : json();
            if (!reported.is_object()) continue;
            json& stored = progress[kind->name];
            if (!stored.is_object()) stored = json::object();
            for (const auto& [typeKey, spec] : kind->types) {
              if (!reported.contains(typeKey) || !reported.at(typeKey).is_number_integer()) continue;
              const int64_t before = stored.contains(typeKey) && stored.at(typeKey).is_number_integer()
                                         ? stored.at(typeKey).get<int64_t>()
                                         : 0;
              // The reported count is a running total, not an increment. With 10 stored, 121
              // events allowed and a cap of 200, a report of 500 is stored as 131.
              const int64_t value =
                  std::min({reported.at(typeKey).get<int64_t>(), before + maxEvents, int64_t{spec.first}});
              // Progress only rises, so a lower or negative report changes nothing.
              if (value > before) stored[typeKey] = value;
            }
          } else {
            const bool distance = kind->name == "Distance";
            const char* field = distance ? "d" : "t";
            if (!entry.contains(field) || !entry.at(field).is_number_integer()) continue;
            // The limit is this run alone and is not added to earlier progress, so these kinds
            // keep the best single run. Ride time counts in whole minutes: 179 seconds allow 2.
            const int64_t limit = distance ? bounds.distance : bounds.rideTime / 60;
            const int64_t value = std::min({entry.at(field).get<int64_t>(), limit, int64_t{kind->target}});
            const int64_t before = KindProgress(*kind, progress);
            if (value > before) progress[kind->name] = value;
          }
        }
      }
    }
  }
  // Written after all entries are read, so each touched mission is saved once with the progress of
  // all its kinds.
  for (auto& [key, update] : touched) {
    MissionState& state = update.first;
    const MissionDef* def = nullptr;
    for (const MissionDef& d : key.first->missions) {
      if (d.missionId == key.second) def = &d;
    }
    state.progress = update.second.dump();
    if (def && MissionComplete(*def, update.second)) state.status = MissionStatus::Claimable;
    call.tx.UpdateMissionProgress(state);
  }
}

}  // namespace tls
