#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/common/missions_type.hpp"

/// One key of one kind: its target, progress and window.
struct MissionsProgressData {
  int count = 0;
  int progress = 0;
  int t = 0;          ///< window in seconds; 0: none
  int startTime = 0;  ///< start of the current window, whole seconds of engine time
  int d = 0;
};

/// One kind of one mission. `types` keeps the keys in the order of the reply.
struct MissionTrackValues {
  int t = 0, startTime_Local = 0, t_v = 0, c = 0, pc = 0, cs = 0, v = 0;
  std::optional<std::vector<std::pair<int, MissionsProgressData>>> types;
  int p_v = 0, progress = 0, co = 0, d = 0;
  /// The last distance or ride time (s) this run reported for the kind; kept apart from p_v, which a
  /// completion zeroes, and from the mission's p_v, which a Time and a Distance kind share.
  int reported = 0;

  MissionsProgressData* Key(int key);
};

/// One mission. `t_param` keeps its kinds in the order of the reply.
struct MissionList {
  std::vector<std::pair<MissionsType, MissionTrackValues>> t_param;
  std::string m_txt;
  int reward = 0, t_v = 0, p_v = 0, p_p = 0, icon = 0, btn_status = 0;
  std::optional<std::string> mode;
  std::string trans_id;
  int mission_id = 0;
  int tracking_source = 0;

  MissionTrackValues* Kind(MissionsType kind);
  bool HasKind(MissionsType kind) const;
};

/// One mission list.
struct MissionList_Type {
  int end_time = 0;
  std::string i_d;
  std::vector<MissionList> missions;
};

/// Typed reading of a "missions" array. Malformed members read as their defaults; a kind or key
/// that cannot be read is left out.
std::vector<MissionList_Type> ReadMissionLists(const nlohmann::ordered_json& missions);
/// A kind by its number or its name; nullopt when neither.
std::optional<MissionsType> MissionsTypeFromKey(const std::string& key);
const char* MissionsTypeName(MissionsType kind);
