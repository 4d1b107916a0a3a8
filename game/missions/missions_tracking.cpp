/*
 * Keeps the mission progress of one run and turns it into the run result's text and the rows on
 * screen. StartRun loads the lists into a new tracker, and caching them builds an index from each
 * kind to the positions of the missions that have it. Reports walk that index, raise the counts,
 * drop finished entries and queue changed missions for GetMissionsSyncJson. Positions are indices
 * into missionsList, so the list, the index and the queue must be replaced together.
 */
#include "game/missions/missions_tracking.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/clock.hpp"
#include "game/common/timer_event_type.hpp"
#include "game/frame/event_timer.hpp"
#include "game/frame/game_manager.hpp"

namespace {
// Owns the live tracker; `instance` is a plain pointer to the same object and must change together
// with it.
std::unique_ptr<MissionsTracking>& Live() {
  static std::unique_ptr<MissionsTracking> live;
  return live;
}
}  // namespace

void MissionsTracking::SetInstance(std::unique_ptr<MissionsTracking> tracker) {
  GameManager* hub = GameManager::instance;
  if (hub && instance) {
    // The hub's slots are emptied only if they still hold the outgoing tracker, and before the
    // assignment to Live() destroys it, so they are not left dangling.
    if (hub->missionReports.Get() == instance) hub->missionReports.Clear();
    if (hub->missionsTracking.Get() == instance) hub->missionsTracking.Clear();
  }
  Live() = std::move(tracker);
  instance = Live().get();
  if (hub && instance) {
    hub->missionReports.Set(instance);
    hub->missionsTracking.Set(instance);
  }
}

void MissionsTracking::StartRun(const nlohmann::json* missions) {
  // Ends the previous run's tracker while its lists are still there, since Destroy needs their
  // number to remove the countdowns.
  if (instance) instance->Destroy();
  auto tracker = std::make_unique<MissionsTracking>();
  if (missions) {
    // The hook hands a parsed (key-sorted) reply: its kinds are read in key order, its lists in theirs.
    tracker->CacheCurrentRaceMissionsList(ReadMissionLists(nlohmann::ordered_json::parse(missions->dump())));
  } else {
    tracker->ClearCachedMissionsData();
  }
  SetInstance(std::move(tracker));
}

MissionsTracking::MissionsTracking() : now([] { return static_cast<double>(tl::Time::time()); }) {}

MissionList* MissionsTracking::Mission(Position p) {
  if (p.first >= missionsList.size()) return nullptr;
  auto& missions = missionsList[p.first].missions;
  return p.second < missions.size() ? &missions[p.second] : nullptr;
}

void MissionsTracking::ClearCachedMissionsData() {
  missionsSyncList.clear();
  for (auto& list : missionsList) {
    for (auto& mission : list.missions) mission.t_param.clear();
  }
  missionsList.clear();
  missionsTrackingIndices.clear();
}

void MissionsTracking::CacheCurrentRaceMissionsList(std::vector<MissionList_Type> data) {
  ClearCachedMissionsData();
  missionsList = std::move(data);
  // Positions are stored in 8 bits, so indexing stops after 255 entries. Lists and missions beyond
  // that still appear as rows but are not counted.
  const int lists = std::min<int>(static_cast<int>(missionsList.size()), kMaxEntries);
  for (int i = 0; i < lists; ++i) {
    auto& missions = missionsList[i].missions;
    const int count = std::min<int>(static_cast<int>(missions.size()), kMaxEntries);
    for (int j = 0; j < count; ++j) {
      MissionList& mission = missions[j];
      for (auto& [kind, values] : mission.t_param) {
        missionsTrackingIndices[kind].emplace_back(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j));
        if (values.types) {
          // A keyed kind's totals are the sums over its keys: 3 of 5 and 1 of 2 make 4 of 7.
          values.t_v = 0;
          values.p_v = 0;
          for (auto& [key, data] : *values.types) {
            values.t_v += data.count;
            values.p_v += data.progress;
          }
        } else if (kind == MissionsType::Distance) {
          mission.p_v = values.p_v;
          mission.t_v = values.t_v;
          values.reported = values.p_v;
        } else if (kind == MissionsType::Time) {
          // A Time kind arrives in minutes while the mission's own values are kept in seconds: 2
          // of 5 becomes 120 of 300.
          mission.p_v = values.p_v * 60;
          mission.t_v = values.t_v * 60;
          values.reported = values.p_v * 60;
        }
        // A kind already at its target starts as done. Its index entry stays, and the walks skip
        // it by `co`.
        if (values.p_v >= values.t_v) values.co = 1;
      }
    }
  }
}

// Queues a mission once, however many reports touch it, in the order of first change.
void MissionsTracking::AddToSync(Position p) {
  if (std::find(missionsSyncList.begin(), missionsSyncList.end(), p) == missionsSyncList.end()) {
    missionsSyncList.push_back(p);
  }
}

// `pc` is the number of completions still needed: with 3, the first two calls return false and the
// third finishes the kind, while 0 or 1 finishes it at once. Erasing shifts later entries down, so
// a caller that is walking the index must step back on true.
bool MissionsTracking::CheckAndSetMissionAsComplete(MissionTrackValues& values, MissionsType kind, std::size_t at) {
  if (values.pc > 0) {
    values.pc -= 1;
    if (values.pc != 0) return false;
  }
  values.co = 1;
  auto& entries = missionsTrackingIndices[kind];
  if (at < entries.size()) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

// Returns true when an open mission of this kind with this visit value exists, even if none of its
// keys took the report.
bool MissionsTracking::CheckAndTrack_Common(MissionsType kind, int type, SubMissionType subType, int isVisit) {
  auto found = missionsTrackingIndices.find(kind);
  if (found == missionsTrackingIndices.end()) return false;
  bool result = false;
  for (std::size_t e = 0; e < found->second.size(); ++e) {
    const Position p = found->second[e];
    MissionList* mission = Mission(p);
    MissionTrackValues* values = mission ? mission->Kind(kind) : nullptr;
    if (!values || values->co != 0 || values->v != isVisit) continue;
    result = true;
    int key = type;
    // Key 0 takes a report of any type. Without it the sub-type's key is preferred, and the plain
    // type comes last.
    if (values->Key(0)) {
      key = 0;
    } else if (subType != SubMissionType::None && values->Key(static_cast<int>(subType))) {
      key = static_cast<int>(subType);
    }
    MissionsProgressData* data = values->Key(key);
    // A full key takes nothing more, so extra reports on one key cannot make up for another in the
    // kind's total.
    if (!data || data->progress >= data->count) continue;
    const double t = now();
    // With a window of 10 s started at 100, a report at 109.9 still adds to it and one at 110
    // opens a new one. The old window's progress is taken out of both totals first.
    if (data->t > 0 && t >= static_cast<double>(data->startTime) + data->t) {
      // A new window: its first report counts as 1. Never below zero, whatever the server sent.
      values->p_v = std::max(0, values->p_v - data->progress);
      mission->p_v = std::max(0, mission->p_v - data->progress);
      data->progress = 0;
      data->startTime = static_cast<int>(std::floor(t));
    }
    values->p_v += 1;
    mission->p_v += 1;
    data->progress += 1;
    if (values->p_v >= values->t_v) {
      // Only the kind's count is cleared. The mission's p_v stays, as RowFor compares it with the
      // target.
      values->p_v = 0;
      const bool removed = CheckAndSetMissionAsComplete(*values, kind, e);
      if (mission->tracking_source == 1) AddToSync(p);
      if (removed) --e;  // the next entry moved into this place
    } else if (data->t == 0 && mission->tracking_source == 1) {
      // Partial progress on a key with a window does not queue the mission by itself, as it can
      // still be dropped when the window runs out.
      AddToSync(p);
    }
  }
  return result;
}

// Distance and time are running totals, so each pass overwrites the stored value instead of adding
// to it.
bool MissionsTracking::DistancePass(MissionsType kind, float distance, float time) {
  auto found = missionsTrackingIndices.find(kind);
  if (found == missionsTrackingIndices.end()) return false;
  bool result = false;
  for (std::size_t e = 0; e < found->second.size(); ++e) {
    const Position p = found->second[e];
    MissionList* mission = Mission(p);
    MissionTrackValues* values = mission ? mission->Kind(kind) : nullptr;
    if (!values || values->co != 0) continue;
    result = true;
    const int value = static_cast<int>(std::lround(kind == MissionsType::Distance ? distance : time));
    values->p_v = value;
    values->reported = value;
    mission->p_v = value;
    // A Time target is in minutes and the value in seconds: a target of 5 is met at 300.
    const bool complete = kind == MissionsType::Distance ? value >= values->t_v : value >= values->t_v * 60;
    bool removed = false;
    if (complete) {
      values->p_v = 0;
      removed = CheckAndSetMissionAsComplete(*values, kind, e);
    }
    if (mission->tracking_source == 1) AddToSync(p);
    // At e == 0 this wraps around, and the loop's ++e brings it back to 0, which is well defined
    // for an unsigned type.
    if (removed) --e;
  }
  return result;
}

bool MissionsTracking::CheckAndTrack_Distance(MissionsType kind, int, float distance, float time) {
  // Calls for kinds other than Distance pass at most once per second of `time`: after one at 12.0,
  // 12.4 is refused and 13.0 goes through. A Distance call is not held back, but it restarts this
  // wait.
  if (kind != MissionsType::Distance && time - prevTime < kUpdateEverySeconds) return false;
  prevTime = time;
  const bool result = DistancePass(kind, distance, time);
  // A Time report also updates the Distance missions, but the result speaks for Time alone.
  if (kind == MissionsType::Time) DistancePass(MissionsType::Distance, distance, time);
  return result;
}

bool MissionsTracking::GetMissionsSyncJson(std::string& json) const {
  // The result depends on the queue alone: if no queued kind yields an entry, the text is "{}" and
  // the return is still true.
  if (missionsSyncList.empty()) return false;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const Position& p : missionsSyncList) {
    if (p.first >= missionsList.size() || p.second >= missionsList[p.first].missions.size()) continue;
    const MissionList& mission = missionsList[p.first].missions[p.second];
    // All kinds of a queued mission are considered, not just the one that queued it.
    for (const auto& [kind, values] : mission.t_param) {
      nlohmann::ordered_json entry;
      entry["mode"] = mission.mode ? nlohmann::ordered_json(*mission.mode) : nlohmann::ordered_json(nullptr);
      entry["i"] = p.second;
      entry["id"] = mission.mission_id;
      if (kind == MissionsType::Time) {
        // Whole minutes, rounded down: 119 s is sent as 1.
        entry["t"] = values.reported / 60;
      } else if (kind == MissionsType::Distance) {
        entry["d"] = values.reported;
      } else {
        if (!values.types) continue;
        nlohmann::ordered_json keys = nlohmann::ordered_json::object();
        for (const auto& [key, data] : *values.types) {
          if (data.progress > 0) keys[std::to_string(key)] = data.progress;
        }
        if (keys.empty()) continue;
        entry["t"] = std::move(keys);
      }
      // The first use of a name creates a null value, which push_back turns into an array.
      out[MissionsTypeName(kind)].push_back(std::move(entry));
    }
  }
  // Invalid UTF-8 in a string is replaced here; the default handler would throw.
  json = out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return true;
}

MissionRowView MissionsTracking::RowFor(const MissionList& mission) {
  MissionRowView row;
  row.contentTxt = mission.m_txt;
  // A target of 0 also counts as completed, and the bar below is then full without a division by
  // zero.
  if (mission.p_v >= mission.t_v) {
    row.currentLevelTxt = "Completed";
  } else if (mission.HasKind(MissionsType::Time)) {
    // The mission's values are in seconds: 150 of 300 shows "2/5" with the bar at one half.
    row.currentLevelTxt = std::to_string(mission.p_v / 60) + "/" + std::to_string(mission.t_v / 60);
  } else {
    row.currentLevelTxt = std::to_string(mission.p_v) + "/" + std::to_string(mission.t_v);
  }
  row.sliderValue = mission.t_v > 0 ? std::clamp(static_cast<float>(mission.p_v) / static_cast<float>(mission.t_v), 0.f, 1.f)
                                    : 1.f;
  row.iconKey = "MissionIcon_" + std::to_string(mission.icon);
  return row;
}

std::vector<std::vector<MissionRowView>> MissionsTracking::GetMissionData() {
  std::vector<std::vector<MissionRowView>> rows;
  for (const auto& list : missionsList) {
    auto& out = rows.emplace_back();
    for (const auto& mission : list.missions) out.push_back(RowFor(mission));
  }
  return rows;
}

std::string MissionsTracking::FormatCountdown(int remainingSeconds, int listEndTime) {
  const int left = std::max(0, remainingSeconds);
  char text[32];
  // The list's full length picks the format, so it does not change while counting down: a list of
  // 3600 starts at "60m:00s", and a longer one with 3725 left shows "01h:02m:05s".
  if (listEndTime <= 3600) {
    std::snprintf(text, sizeof text, "%02dm:%02ds", left / 60, left % 60);
  } else {
    std::snprintf(text, sizeof text, "%02dh:%02dm:%02ds", left / 3600, (left / 60) % 60, left % 60);
  }
  return text;
}

void MissionsTracking::Destroy() {
  if (EventTimer* timer = EventTimer::instance) {
    for (std::size_t i = 0; i < missionsList.size(); ++i) {
      timer->RemoveEvent(TimerKey(TimerEventType::DailyMissions, static_cast<int>(i)));
    }
  }
  // This destroys the object itself when it is the live tracker, so no member may be used
  // afterwards.
  if (instance == this) SetInstance(nullptr);
}
