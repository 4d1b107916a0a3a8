/*
 * Keeps the game's records in three files of the data folder, with the player and settings records
 * also held in memory. LoadConfig chooses the file names, SetPaths joins them to the folder, and
 * LoadData sets the paths before it reads, so new names take effect only once the paths are set
 * again. An empty path means there is no file to work on. A damaged surf result is renamed, which
 * keeps its contents and frees its path.
 */
#include "game/frame/game_data.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/storage/resources.hpp"

namespace {
constexpr int kMaxDamagedCopies = 10;  // older moved-aside copies beyond this are overwritten
constexpr std::size_t kMaxFileNameLength = 64;

/// "/" and a name of letters, digits, '_', '-' and '.', not starting with '.': a file directly in the
/// data folder, whatever the asset says.
bool IsPlainFileName(const std::string& name) {
  // The length is tested first so that both characters exist. The size includes the slash, so 65
  // characters pass and 66 do not. Refusing a leading dot rules out "/..", and the character test
  // below refuses any further slash.
  if (name.size() < 2 || name.size() > kMaxFileNameLength + 1 || name[0] != '/' || name[1] == '.') return false;
  // The parameter is unsigned char because isalnum is undefined for negative values, which a plain
  // char can hold.
  return std::all_of(name.begin() + 1, name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.';
  });
}
}  // namespace

bool GameData::LoadConfig(const tl::Resources* resources) {
  // Reset first, so each failing return below leaves the default names in force.
  fileNames = FileNames{};
  const std::optional<std::string> bytes = resources ? resources->Load(kResourceName) : std::nullopt;
  if (!bytes) {
    tl::Log::Warn("The settings asset ", kResourceName, " is missing; the default file names are used");
    return false;
  }
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // ends in the same error as other damage.
  const nlohmann::json doc = nlohmann::json::parse(*bytes, nullptr, false);
  FileNames names;
  bool ok = doc.is_object();
  for (auto [field, name] : {std::pair{"playerDataFile", &names.playerDataFile},
                             std::pair{"userSettingsDataFile", &names.userSettingsDataFile},
                             std::pair{"surfDataFile", &names.surfDataFile}}) {
    if (!ok) break;
    const auto it = doc.find(field);
    // An absent key keeps its default name, which still has to differ from the other two below.
    if (it == doc.end()) continue;
    ok = it->is_string() && IsPlainFileName(it->get<std::string>());
    if (ok) *name = it->get<std::string>();
  }
  // Records sharing one file would overwrite each other. The names are gathered in a local, so a
  // bad last field cannot leave the earlier ones applied.
  ok = ok && names.playerDataFile != names.userSettingsDataFile && names.playerDataFile != names.surfDataFile &&
       names.userSettingsDataFile != names.surfDataFile;
  if (!ok) {
    tl::Log::Error("The settings asset ", kResourceName,
                   " is damaged (not three distinct plain file names); the default file names are used");
    return false;
  }
  fileNames = std::move(names);
  return true;
}

void GameData::SetPaths() {
  // Without a data folder the records live in memory only, rather than landing in the file system root.
  if (appPath.empty()) {
    playerDataFile.clear();
    userSettingsDataFile.clear();
    surfDataFile.clear();
    return;
  }
  playerDataFile = appPath + fileNames.playerDataFile;
  userSettingsDataFile = appPath + fileNames.userSettingsDataFile;
  surfDataFile = appPath + fileNames.surfDataFile;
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
  // The surf result is left in place; DeleteSurfData removes that file.
  for (const std::string* path : {&playerDataFile, &userSettingsDataFile}) {
    if (path->empty()) continue;
    std::filesystem::remove(*path, ec);
    if (ec) tl::Log::Error("Cannot delete ", *path, ": ", ec.message());
  }
  LoadData();
}

void GameData::setDefaultUserSettings() { SaveUserSettingsData(UserSettings{}); }

void GameData::SavePlayerData(const Player_Details& record) {
  // Memory is updated before the write, so the running game has the new record whatever becomes of
  // the file.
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
  // Once renamed, the file no longer counts in HasSurfData, and the next read does not meet the
  // same damage again.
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
  // Removing a file that does not exist sets no error, so this can be called without asking
  // HasSurfData.
  std::filesystem::remove(surfDataFile, ec);
  if (ec) tl::Log::Error("Cannot delete ", surfDataFile, ": ", ec.message());
}

void GameData::MoveAside(const std::string& path) {
  std::error_code ec;
  std::string target = path + kDamagedSuffix;
  // Tries the bare suffix, then ".1" up to ".9". When all ten are taken the loop stops at ".9",
  // and the rename replaces that copy.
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
