#pragma once
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "game/common/ads_settings.hpp"
#include "game/common/char_details.hpp"
#include "game/frame/game_data.hpp"

/// The player's data in memory for the whole app: the account and wallet record, the user settings,
/// the selected character and the ad settings. One persistent instance; the records are read when it
/// starts and written when the app pauses and when it is destroyed.
///
/// The data folder is the engine's `tl::DataFolder` service; without one the records stay in memory.
class GameDataManager : public tl::Component {
 public:
  static inline GameDataManager* instance = nullptr;

  GameData gameData;
  CharDetails char_details;
  AdsSettings adsSettings;
  AdsData dynamicAdsData;
  // Downloaded-asset keys that screens loaded and release when they close.
  std::vector<std::string> upgrade_icon_key;
  std::vector<std::string> daily_missions_icon_key;
  std::vector<std::string> weekly_missions_icon_key;
  std::vector<std::string> profile_thumbnail_key;

  /// Told once per session when a record cannot be written to the data folder.
  static constexpr const char* kCannotSaveMessage =
      "Your progress cannot be saved on this device: its storage refuses the game's files. Free some space "
      "or check the game's data folder, then restart the game.";

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // The records in memory; screens may edit them (the settings screen, the login screens' guest flag).
  UserSettings& userSettings() { return userSettings_; }
  const UserSettings& userSettings() const { return userSettings_; }
  Player_Details& player_data() { return player_data_; }
  const Player_Details& player_data() const { return player_data_; }
  const std::string& EmailId() const { return player_data_._emailId; }
  const std::string& Token() const { return player_data_._token; }
  const std::string& Gid() const { return player_data_._orvaleId; }

  /// Takes the file names of the settings asset "GameDataConfig" (from the engine's tl::Resources),
  /// reads both records from the data folder and sets the hub's surf side from the settings.
  void RetrieveData();
  /// Writes the user settings, then the player record.
  void saveData();
  /// Takes the dashboard's name, coins and name-change state; nothing else changes, nothing is saved.
  void SetPlayerData(const Player_Details& details);
  void SetCharecterDetails(const CharDetails& details) { char_details = details; }
  /// Deletes the player record and the settings and takes fresh ones (logout, refused session). The
  /// guest secret stays: it proves this device's guest, and without it the guest could never return.
  void ClearAllData();
  /// Replaces the player record (its session, account and wallet) with a fresh one and saves it; the
  /// device's own settings and its guest secret stay (a session the server refused).
  void ClearPlayerRecord();

  // Writers of the player record; all but UpdatePlayerEmail save it at once.
  void UpdatePlayerDetails(const std::string& email, const std::string& token, const std::string& accountId);
  void UpdatePlayerName(const std::string& name);
  void UpdatePlayerEmail(const std::string& email);
  void UpdatePlayerCoins(int coins);
  void UpdatePlayerEnergyCan(int cans);
  void UpdateNickNameBtnsStatus(const std::string& csStatus, const std::string& remainingTime);
  /// Keeps the guest secret the server issued to this device (saved at once).
  void UpdateGuestSecret(const std::string& secret);
  /// A token that differs from the stored one is uploaded again: its "fcmUpdated" mark is dropped.
  void UpdateFCMToken(const std::string& token);

 private:
  void SavePlayer() { gameData.SavePlayerData(player_data_); }
  /// Shows the popup that progress cannot be saved, once; until the popup exists it waits.
  void TellCannotSave();

  bool cannotSave_ = false;      ///< a save failed in this session
  bool toldCannotSave_ = false;  ///< the player has been shown it

  UserSettings userSettings_;
  Player_Details player_data_;
};
