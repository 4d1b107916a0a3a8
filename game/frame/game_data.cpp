#include "game/frame/game_data.hpp"

#include <filesystem>
#include <system_error>

namespace {
constexpr int kMaxDamagedCopies = 10;  // older moved-aside copies beyond this are overwritten
}

void GameData::SetPaths() {
  // Without a data folder the records live in memory only, rather than landing in the file system root.
  if (appPath.empty()) {
    playerDataFile.clear();
    userSettingsDataFile.clear();
    surfDataFile.clear();
    return;
  }
  playerDataFile = appPath + kPlayerDataFileName;
  userSettingsDataFile = appPath + kUserSettingsFileName;
  surfDataFile = appPath + kSurfDataFileName;
}

void GameData::LoadData() {
  SetPaths();
  std::error_code ec;
  if (!userSettingsDataFile.empty() && !std::filesystem::exists(userSettingsDataFile, ec)) setDefaultUserSettings();
  RetrieveData(playerDataFile, player_details);
  RetrieveData(userSettingsDataFile, userSettings);
}

void GameData::clearAllData() {
  SetPaths();
  std::error_code ec;
  for (const std::string* path : {&playerDataFile, &userSettingsDataFile}) {
    if (path->empty()) continue;
    std::filesystem::remove(*path, ec);
    if (ec) tl::Log::Error("Cannot delete ", *path, ": ", ec.message());
  }
  LoadData();
}

void GameData::setDefaultUserSettings() { SaveUserSettingsData(UserSettings{}); }

void GameData::SavePlayerData(const Player_Details& record) {
  player_details = record;
  SaveData(playerDataFile, record);
}

Player_Details GameData::RetrivePlayerData() { return RetrieveData<Player_Details>(playerDataFile); }

void GameData::SaveUserSettingsData(const UserSettings& record) {
  userSettings = record;
  SaveData(userSettingsDataFile, record);
}

UserSettings GameData::RetriveUserSettingsData() { return RetrieveData<UserSettings>(userSettingsDataFile); }

void GameData::SaveSurfData(const SurfResultData& record) { SaveData(surfDataFile, record); }

SurfResultData GameData::RetriveSurfData() {
  SurfResultData record;
  if (RetrieveData(surfDataFile, record) == ReadOutcome::Damaged) MoveAside(surfDataFile);
  return record;
}

bool GameData::HasSurfData() const {
  std::error_code ec;
  return !surfDataFile.empty() && std::filesystem::exists(surfDataFile, ec);
}

void GameData::DeleteSurfData() {
  if (surfDataFile.empty()) return;
  std::error_code ec;
  std::filesystem::remove(surfDataFile, ec);
  if (ec) tl::Log::Error("Cannot delete ", surfDataFile, ": ", ec.message());
}

void GameData::MoveAside(const std::string& path) {
  std::error_code ec;
  std::string target = path + kDamagedSuffix;
  for (int i = 1; i < kMaxDamagedCopies && std::filesystem::exists(target, ec); ++i) {
    target = path + kDamagedSuffix + "." + std::to_string(i);
  }
  std::filesystem::rename(path, target, ec);
  if (ec) {
    tl::Log::Error("Cannot move the damaged ", path, " aside: ", ec.message());
  } else {
    tl::Log::Warn("Moved the damaged ", path, " to ", target);
  }
}
