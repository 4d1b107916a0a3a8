/*
 * Turns a "missions" array into typed records and looks up kinds and keys inside them. Reading
 * runs from ReadMissionLists down through ReadMission and ReadKind, where Int and Str turn a
 * missing or mistyped field into 0 or empty text, so one bad field does not stop the rest. Lists
 * and missions keep their place in the array, because the tracker addresses them by position.
 */
#include "game/missions/mission_records.hpp"

#include <charconv>

namespace {

using Json = nlohmann::ordered_json;

// Indexed by the numeric value of MissionsType, so the order must follow the enum. The bound 8 in
// the two functions that read it is the last index here.
constexpr const char* kKindNames[] = {"None", "Collectables", "Obstacles", "Distance", "Stunt",
                                      "Land", "Boss",         "Play",      "Time"};

// The whole text must be a number that fits an int: "12" gives 12, while "", "12a" and an
// overflowing value give nullopt.
std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

/// A number, a numeric string, or 0.
int Int(const Json& object, const char* key) {
  if (!object.is_object()) return 0;
  auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number_integer()) return it->get<int>();
  // The fraction is cut off, not rounded: 3.7 reads as 3.
  if (it->is_number()) return static_cast<int>(it->get<double>());
  if (it->is_string()) return ParseInt(it->get<std::string>()).value_or(0);
  return 0;
}

std::string Str(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

MissionTrackValues ReadKind(const Json& j) {
  MissionTrackValues v;
  v.t = Int(j, "t");
  v.startTime_Local = Int(j, "startTime_Local");
  v.t_v = Int(j, "t_v");
  v.c = Int(j, "c");
  v.pc = Int(j, "pc");
  v.cs = Int(j, "cs");
  v.v = Int(j, "v");
  v.p_v = Int(j, "p_v");
  v.progress = Int(j, "progress");
  v.co = Int(j, "co");
  v.d = Int(j, "d");
  if (auto it = j.find("types"); it != j.end() && it->is_object()) {
    // Set even for an empty object: the tracker takes a kind's totals from its keys whenever
    // `types` is present, and from the kind's own t_v and p_v otherwise.
    v.types.emplace();
    for (auto& [key, data] : it->items()) {
      std::optional<int> k = ParseInt(key);
      if (!k || !data.is_object()) continue;
      v.types->emplace_back(*k, MissionsProgressData{Int(data, "count"), Int(data, "progress"), Int(data, "t"),
                                                     Int(data, "startTime"), Int(data, "d")});
    }
  }
  return v;
}

MissionList ReadMission(const Json& j) {
  MissionList m;
  // A malformed mission becomes a default record instead of being dropped, so the missions after
  // it keep their index.
  if (!j.is_object()) return m;
  if (auto it = j.find("t_param"); it != j.end() && it->is_object()) {
    for (auto& [key, values] : it->items()) {
      std::optional<MissionsType> kind = MissionsTypeFromKey(key);
      if (!kind || !values.is_object()) continue;
      m.t_param.emplace_back(*kind, ReadKind(values));
    }
  }
  m.m_txt = Str(j, "m_txt");
  m.reward = Int(j, "reward");
  m.t_v = Int(j, "t_v");
  m.p_v = Int(j, "p_v");
  m.p_p = Int(j, "p_p");
  m.icon = Int(j, "icon");
  m.btn_status = Int(j, "btn_status");
  // Left unset when absent, so the run result can write null instead of an empty string.
  if (auto it = j.find("mode"); it != j.end() && it->is_string()) m.mode = it->get<std::string>();
  m.trans_id = Str(j, "trans_id");
  m.mission_id = Int(j, "mission_id");
  m.tracking_source = Int(j, "tracking_source");
  return m;
}

}  // namespace

// The pointer leads into the `types` vector and lasts until that vector changes. Null when the
// kind has no keys or lacks this one.
MissionsProgressData* MissionTrackValues::Key(int key) {
  if (!types) return nullptr;
  for (auto& [k, data] : *types) {
    if (k == key) return &data;
  }
  return nullptr;
}

MissionTrackValues* MissionList::Kind(MissionsType kind) {
  for (auto& [k, values] : t_param) {
    if (k == kind) return &values;
  }
  return nullptr;
}

bool MissionList::HasKind(MissionsType kind) const {
  for (auto& entry : t_param) {
    if (entry.first == kind) return true;
  }
  return false;
}

// Numbers are tried first: "3" and "Distance" both give kind 3, "9" gives nullopt. Names must
// match exactly, including case.
std::optional<MissionsType> MissionsTypeFromKey(const std::string& key) {
  if (std::optional<int> n = ParseInt(key)) {
    if (*n >= 0 && *n <= 8) return static_cast<MissionsType>(*n);
    return std::nullopt;
  }
  for (int i = 0; i <= 8; ++i) {
    if (key == kKindNames[i]) return static_cast<MissionsType>(i);
  }
  return std::nullopt;
}

const char* MissionsTypeName(MissionsType kind) {
  const int i = static_cast<int>(kind);
  return i >= 0 && i <= 8 ? kKindNames[i] : "None";
}

std::vector<MissionList_Type> ReadMissionLists(const Json& missions) {
  std::vector<MissionList_Type> lists;
  if (!missions.is_array()) return lists;
  for (const auto& item : missions) {
    MissionList_Type list;
    list.end_time = Int(item, "end_time");
    list.i_d = Str(item, "i_d");
    if (item.is_object()) {
      if (auto it = item.find("missions"); it != item.end() && it->is_array()) {
        for (const auto& m : *it) list.missions.push_back(ReadMission(m));
      }
    }
    // Pushed even when the item was not an object, so list indices match the reply.
    lists.push_back(std::move(list));
  }
  return lists;
}
