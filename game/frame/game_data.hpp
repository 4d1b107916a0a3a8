#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/log.hpp"
#include "engine/storage/file_io.hpp"
#include "game/common/surf_result_data.hpp"
#include "game/frame/player_details.hpp"
#include "game/frame/user_settings.hpp"

namespace tl {
class Resources;
}

/// The three local files of the player, each one JSON record in the persistent data folder: the
/// player record, the user settings and the pending run result. Every save rewrites its whole file
/// atomically and readable by the owner only. A damaged file reads as a fresh record (and a log line);
/// a damaged pending result is moved aside first, since it may be the only copy of a finished run.
class GameData {
 public:
  static constexpr const char* kPlayerDataFileName = "/mydata.dat";
  static constexpr const char* kUserSettingsFileName = "/usersets.dat";
  static constexpr const char* kSurfDataFileName = "/lastsurfdata.dat";
  /// Appended to a damaged pending result's name when it is moved aside.
  static constexpr const char* kDamagedSuffix = ".damaged";
  /// The settings asset that names the three files.
  static constexpr const char* kResourceName = "GameDataConfig";

  /// The names of the three files in the data folder, each with its leading "/".
  struct FileNames {
    std::string playerDataFile = kPlayerDataFileName;
    std::string userSettingsDataFile = kUserSettingsFileName;
    std::string surfDataFile = kSurfDataFileName;
    friend bool operator==(const FileNames&, const FileNames&) = default;
  };
  FileNames fileNames;

  std::string playerDataFile;
  std::string userSettingsDataFile;
  std::string surfDataFile;
  std::string appPath;  ///< the persistent data folder, without a trailing slash
  UserSettings userSettings;
  Player_Details player_details;

  explicit GameData(std::string persistentDataPath = "") : appPath(std::move(persistentDataPath)) {}

  /// Takes the file names of the settings asset from `resources`, {"playerDataFile": "/mydata.dat",
  /// "userSettingsDataFile": ..., "surfDataFile": ...}. A missing or damaged asset, or names that are
  /// not three distinct plain file names, keep the default names and log why; false then.
  bool LoadConfig(const tl::Resources* resources);
  /// Sets the paths; writes the default settings when their file is missing; reads both records.
  void LoadData();
  /// Deletes the player record and the settings, then loads again (fresh record, default settings).
  /// The pending run result stays: it carries its own game id and is sent at the next login.
  void clearAllData();
  void setDefaultUserSettings();

  void SavePlayerData(const Player_Details& record);
  Player_Details RetrivePlayerData();
  void SaveUserSettingsData(const UserSettings& record);
  UserSettings RetriveUserSettingsData();
  void SaveSurfData(const SurfResultData& record);
  /// The pending result, or an empty one when there is none or it was damaged (then moved aside).
  SurfResultData RetriveSurfData();
  bool HasSurfData() const;
  void DeleteSurfData();

  /// Told of every record that could not be written (the player data manager tells the player).
  static inline std::function<void(const std::string& path, const tl::FileStatus& status)> onSaveFailed;

  /// Writes `record` as the whole file at `path`; logs and returns the failure.
  template <class T>
  static tl::FileStatus SaveData(const std::string& path, const T& record) {
    if (path.empty()) return {tl::FileError::NotFound, "no data folder"};
    const nlohmann::json j = record;
    tl::FileStatus status =
        tl::WriteFileAtomic(path, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                            tl::FileMode::OwnerOnly);
    if (!status.ok()) {
      tl::Log::Error("Cannot save ", path, ": ", status.message);
      if (onSaveFailed) onSaveFailed(path, status);
    }
    return status;
  }

  enum class ReadOutcome { Read, Missing, Damaged };

  /// Reads the record at `path` into `out`; leaves a fresh record there when the file is missing or
  /// damaged (and logs the damage).
  template <class T>
  static ReadOutcome RetrieveData(const std::string& path, T& out) {
    out = T{};
    if (path.empty()) return ReadOutcome::Missing;
    tl::FileReadResult file = tl::ReadFile(path);
    if (!file.ok()) {
      if (file.status.error == tl::FileError::NotFound) return ReadOutcome::Missing;
      tl::Log::Error("Cannot read ", path, ": ", file.status.message);
      return ReadOutcome::Damaged;
    }
    const nlohmann::json j = nlohmann::json::parse(file.bytes, nullptr, false);
    if (!j.is_object()) {
      tl::Log::Error("Damaged record ", path, ": not a JSON object; using a fresh one");
      return ReadOutcome::Damaged;
    }
    try {
      out = j.get<T>();
    } catch (const nlohmann::json::exception& e) {
      out = T{};
      tl::Log::Error("Damaged record ", path, ": ", e.what(), "; using a fresh one");
      return ReadOutcome::Damaged;
    }
    return ReadOutcome::Read;
  }
  template <class T>
  static T RetrieveData(const std::string& path) {
    T out;
    RetrieveData(path, out);
    return out;
  }

 private:
  void SetPaths();
  void MoveAside(const std::string& path);
};
