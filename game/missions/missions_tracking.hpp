#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/frame/hub_interfaces.hpp"
#include "game/missions/mission_records.hpp"

/// The text and bar of one mission row (the pause screen and the missions screen).
struct MissionRowView {
  std::string contentTxt;
  std::string currentLevelTxt;
  float sliderValue = 0.f;  ///< 0 to 1
  std::string iconKey;
};

/// Counts the progress of the run's missions locally: one report per event where it happens, the
/// ride distance and time from the hub every frame, and the run result's "missions" field at the end.
/// A plain object; the live one is `instance`, made at every run start from the get_surf reply.
class MissionsTracking : public IMissionReports, public IMissionsTracker {
 public:
  using Position = std::pair<std::uint8_t, std::uint8_t>;  ///< list, mission
  static constexpr int kMaxEntries = 255;
  static constexpr float kUpdateEverySeconds = 1.f;

  static inline MissionsTracking* instance = nullptr;
  /// Makes `tracker` the live one (and the hub's report target); null ends it.
  static void SetInstance(std::unique_ptr<MissionsTracking> tracker);
  /// A run starts: a new live tracker with the get_surf reply's "missions" (none: no lists).
  static void StartRun(const nlohmann::json* missions);

  std::vector<MissionList_Type> missionsList;
  std::map<MissionsType, std::vector<Position>> missionsTrackingIndices;
  std::vector<Position> missionsSyncList;
  float prevTime = 0.f;
  /// Engine time in seconds since the app started (tests set their own).
  std::function<double()> now;

  MissionsTracking();

  void CacheCurrentRaceMissionsList(std::vector<MissionList_Type> data);
  void ClearCachedMissionsData();
  bool CheckAndTrack_Common(MissionsType kind, int type, SubMissionType subType, int isVisit);
  bool CheckAndTrack_Distance(MissionsType kind, int type, float distance, float time);
  /// The run result's "missions" field; false (and no text) when nothing was reported.
  bool GetMissionsSyncJson(std::string& json) const;
  /// The rows of every list, in order.
  std::vector<std::vector<MissionRowView>> GetMissionData();
  /// Removes the list countdowns and ends the live tracker.
  void Destroy();

  // The hub's interfaces.
  void CheckAndTrack_Common_MissionData(MissionsType kind, int id, SubMissionType sub, int visit) override {
    CheckAndTrack_Common(kind, id, sub, visit);
  }
  bool CheckAndTrack_Common_Counted(MissionsType kind, int id, SubMissionType sub, int visit) override {
    return CheckAndTrack_Common(kind, id, sub, visit);
  }
  void CheckAndTrack_Distance_MissionData(MissionsType kind, int id, float distance, float time) override {
    CheckAndTrack_Distance(kind, id, distance, time);
  }

  /// One row as shown: "Completed" at or past the target, else progress/target (in minutes for Time).
  static MissionRowView RowFor(const MissionList& mission);
  /// The countdown of a list: "mm'm':ss's'" for lists of at most an hour, else "hh'h':mm'm':ss's'" with
  /// the total hours (days are counted into them).
  static std::string FormatCountdown(int remainingSeconds, int listEndTime);

 private:
  enum class Step { Skipped, Counted, Removed };
  using EntryStep = std::function<Step(Position, MissionList&, MissionTrackValues&, std::size_t at)>;
  MissionList* Mission(Position p);
  /// Walks the kind's index over the missions whose kind is not done; true when a step counted one.
  /// A step that completes and removes its entry says so, and the walk does not skip the next one.
  bool WalkOpen(MissionsType kind, const EntryStep& step);
  bool DistancePass(MissionsType kind, float distance, float time);
  /// Counts one completion; true when the kind is done and its index entry at `at` was removed.
  bool CheckAndSetMissionAsComplete(MissionTrackValues& values, MissionsType kind, std::size_t at);
  void AddToSync(Position p);
};
