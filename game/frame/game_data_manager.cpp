/*
 * Keeps the live player record and user settings in memory and moves them to and from disk through
 * `gameData`. Start loads both records into this class's own copies; later changes go to the
 * copies, which saveData or SavePlayer write whole. A failed write comes back through the static
 * hook GameData::onSaveFailed, set in Awake and cleared in OnDestroy, and ends in one popup.
 */
#include "game/frame/game_data_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/singleton.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/storage/resources.hpp"
#include "game/frame/game_manager.hpp"

TL_REGISTER_COMPONENT(GameDataManager);

void GameDataManager::Awake() {
  if (!tl::ClaimPersistentSingleton(instance, this)) return;
  // Set before Start loads, because loading may already write default settings. The lambda holds
  // no pointer of its own but looks `instance` up at call time.
  GameData::onSaveFailed = [](const std::string&, const tl::FileStatus&) {
    if (GameDataManager* data = instance) {
      data->cannotSave_ = true;
      data->TellCannotSave();
    }
  };
}

void GameDataManager::Update() {
  // A save that failed before the popup existed is told as soon as it does.
  if (cannotSave_ && !toldCannotSave_) TellCannotSave();
}

void GameDataManager::TellCannotSave() {
  if (toldCannotSave_) return;
  IPopupPresenter* popup = GameManager::instance ? GameManager::instance->popupManager.Get() : nullptr;
  if (!popup) return;
  // Set only once a popup presenter is found, so an earlier failure leaves it false and Update
  // tries again.
  toldCannotSave_ = true;
  // The records stay in memory, so the session goes on with nothing lost until the game ends.
  popup->ShowPopup(kCannotSaveMessage, "ALERT", "GOT IT", "", false, nullptr, nullptr, nullptr, true);
}

void GameDataManager::Start() {
  if (instance == this) RetrieveData();
}

void GameDataManager::RetrieveData() {
  tl::Engine& engine = tl::Engine::Current();
  gameData.LoadConfig(engine.Service<tl::Resources>());
  const tl::DataFolder* folder = engine.Service<tl::DataFolder>();
  if (folder) {
    gameData.appPath = folder->persistentDataPath();
  } else {
    tl::Log::Warn("No data folder: the player's data is kept in memory only");
  }
  gameData.LoadData();
  // From here on these copies are the ones edited and saved; a second call overwrites edits not
  // yet written.
  userSettings_ = gameData.userSettings;
  player_data_ = gameData.player_details;
  // GameManager::Awake sets this to 1, so the stored choice has to be applied afterwards: true
  // gives -1, false 1.
  if (GameManager::instance) GameManager::instance->playerDirection = userSettings_.playerDirection ? -1 : 1;
}

void GameDataManager::saveData() {
  gameData.SaveUserSettingsData(userSettings_);
  gameData.SavePlayerData(player_data_);
}

void GameDataManager::OnApplicationPause(bool paused) {
  if (paused && instance == this) saveData();
}

void GameDataManager::OnDestroy() {
  if (instance == this) {
    saveData();
    // Cleared after the last save, so a failure in it still reaches the hook.
    GameData::onSaveFailed = nullptr;
  }
  tl::ReleaseSingleton(instance, this);
}

void GameDataManager::SetPlayerData(const Player_Details& details) {
  player_data_.nickname = details.nickname;
  player_data_.coin_balance = details.coin_balance;
  player_data_.cs_btn = details.cs_btn;
  player_data_.rem_time = details.rem_time;
}

void GameDataManager::ClearAllData() {
  const std::string guestSecret = player_data_._guestSecret;
  // The push token belongs to the device, which keeps it: the next login uploads it again.
  const std::string pushToken = player_data_._fcmToken;
  gameData.clearAllData();
  userSettings_ = gameData.userSettings;
  player_data_ = gameData.player_details;
  player_data_._fcmToken = pushToken;
  // Either branch writes the whole record, so the push token restored above is saved along with
  // the secret.
  if (!guestSecret.empty()) {
    UpdateGuestSecret(guestSecret);
  } else if (!pushToken.empty()) {
    SavePlayer();
  }
}

void GameDataManager::UpdateGuestSecret(const std::string& secret) {
  player_data_._guestSecret = secret;
  SavePlayer();
}

void GameDataManager::ClearPlayerRecord() {
  // The device's guest secret is the device's, not the session's: the guest must stay reachable.
  const std::string guestSecret = player_data_._guestSecret;
  const std::string pushToken = player_data_._fcmToken;
  player_data_ = Player_Details{};
  player_data_._guestSecret = guestSecret;
  player_data_._fcmToken = pushToken;
  SavePlayer();
}

void GameDataManager::UpdatePlayerDetails(const std::string& email, const std::string& token,
                                          const std::string& accountId) {
  // All three change before the single save, so the file does not pair a new token with an old
  // account.
  player_data_._emailId = email;
  player_data_._token = token;
  player_data_._orvaleId = accountId;
  SavePlayer();
}

void GameDataManager::UpdatePlayerName(const std::string& name) {
  player_data_.nickname = name;
  SavePlayer();
}

void GameDataManager::UpdatePlayerEmail(const std::string& email) { player_data_._emailId = email; }

void GameDataManager::UpdatePlayerCoins(int coins) {
  player_data_.coin_balance = coins;
  SavePlayer();
}

void GameDataManager::UpdatePlayerEnergyCan(int cans) {
  player_data_.energy = cans;
  SavePlayer();
}

void GameDataManager::UpdateNickNameBtnsStatus(const std::string& csStatus, const std::string& remainingTime) {
  player_data_.cs_btn = csStatus;
  player_data_.rem_time = remainingTime;
  SavePlayer();
}

void GameDataManager::UpdateFCMToken(const std::string& token) {
  // Compared before the assignment, since afterwards the two would be equal and the upload mark
  // would stay.
  if (token != player_data_._fcmToken) tl::PlayerPrefs::DeleteKey("fcmUpdated");
  player_data_._fcmToken = token;
  SavePlayer();
}
