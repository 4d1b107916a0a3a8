// ScreensManager's session flow: from start-up to the main menu, and the restart of the session.
#include <any>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/storage/player_prefs.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/screens/screens_manager.hpp"
#include "game/screens/session_flow_hooks.hpp"

namespace {

using nlohmann::json;

/// The flow's own requests cannot be skipped: RETRY asks again through `retry`, QUIT leaves the game.
void RegisterRetryOrQuit(NetworkManager& network, tl::Ref<ScreensManager> self,
                         std::function<void(ScreensManager&)> retry) {
  // Both callbacks hold a Ref and test it before use, so one that fires after the manager has gone
  // does nothing. `retry` takes the manager as its argument, so callers can pass a lambda that
  // captures no pointer to it.
  network.RegisterTimeOutErrorCallbacks(
      [self, retry = std::move(retry)] {
        if (self) retry(*self);
      },
      [self] {
        if (self) self->QuitApplication();
      });
}

constexpr const char* kFailedConfigurationMsg = "The game could not read its settings. Please try again.";
constexpr const char* kNoConnectionMsg = "Check your internet connection";
constexpr const char* kFreshLoginMsg = "Your session could not be loaded. Please log in again.";

// A missing key, a value of another type and a reply that is no object all read as the empty
// string, so callers test for empty and need no try block. A number under the key is not converted
// to text.
std::string TextOf(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int IntOf(const json& object, const char* key, int missing) { return ReplyInt(object, key, missing); }

// The pointer leads into the caller's json and is valid only as long as that reply lives. Null
// stands for a missing key and for a value that is not an object.
const json* ObjectOf(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_object() ? &*it : nullptr;
}

/// Reads `key` of a reply into `out`; a missing key keeps `out`, a malformed one keeps it and logs.
template <class T>
bool ReadRecord(const json& reply, const char* key, T& out) {
  auto it = reply.find(key);
  // An explicit null counts as missing: it returns false without a warning.
  if (it == reply.end() || it->is_null()) return false;
  // Every number of the game's records is an int: a value beyond it would wrap (2^63 - 1 reads -1).
  if (!NumbersFitInt(*it)) {
    tl::Log::Warn("Session: the reply's \"", key, "\" holds a number out of range; kept the old value");
    return false;
  }
  try {
    // The new value is complete before it is assigned, so an exception from the conversion leaves
    // `out` as it was.
    out = it->get<T>();
    return true;
  } catch (const json::exception& e) {
    tl::Log::Warn("Session: the reply's \"", key, "\" is malformed (", e.what(), "); kept the old value");
    return false;
  }
}

// Callers return at once on null, so the step they were about to take, and whatever would have
// followed its reply, does not run.
NetworkManager* Network() {
  NetworkManager* network = NetworkManager::instance;
  if (!network) tl::Log::Error("Session: no REST client");
  return network;
}

}  // namespace

// The configuration request goes out before the wait, so the delay holds back the lobby sounds and
// not the login. The sounds start after the delay whether or not the reply has come.
tl::Routine ScreensManager::StartSession() {
  SendMessageToScreen(ScreenName::LoginScreen, {std::any(false)});
  ShowScreen(ScreenName::LoginScreen);  // it stays behind the loading overlay
  GetRemoteConfig();
  co_await tl::WaitForSeconds{kLobbySoundsDelay};
  using Quillmere::AudioPooling::AudioManager;
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayOnMainMenuSounds();
}

// The entry of the whole flow, used at start-up, by RETRY after a bad configuration and by a
// relaunch. The retry callbacks are registered before the request is sent, so they are in place
// for its failure.
void ScreensManager::GetRemoteConfig() {
  NetworkManager* network = Network();
  if (!network) return;
  ShowLoading(false, "");
  tl::Ref<ScreensManager> self(this);
  RegisterRetryOrQuit(*network, self, [](ScreensManager& m) { m.GetRemoteConfig(); });
  network->GetRemoteConfigData([self](const ResponseData& response) {
    if (self) self->OnRemoteConfig(response);
  });
}

void ScreensManager::OnRemoteConfig(const ResponseData& response) {
  const json& reply = response.jObject;
  NetworkManager* network = NetworkManager::instance;
  // Without a usable base address every later request would go nowhere (or somewhere else).
  if (response.isError || response.isTimeOut || !network || !network->UpdateConfigValues(TextOf(reply, "api_base_url"))) {
    ShowFailedConfiguration();
    return;
  }
  GameManager* hub = GameManager::instance;
  // Unlike the records read with ReadRecord, a missing "t_c" does not keep the old value: it
  // empties the address.
  if (hub) hub->Privacy_Url = TextOf(reply, "t_c");
  HideLoading();
  GameDataManager* data = GameDataManager::instance;
  // An empty token means there is no stored login to check, so the player goes straight to the
  // login screen.
  if (!data || data->Token().empty()) {
    ShowLoginScreen(false);
  } else {
    AutomaticLogin();
  }
  // OnDashboard looks at `enable_ads` in these settings to decide whether the ad service starts,
  // and AdsManager takes its caps from them. A missing or malformed key leaves the previous
  // settings in force.
  if (data) ReadRecord(reply, "ADS_SETTINGS", data->adsSettings);
  if (hub) hub->UpdateProfilePicURL(TextOf(reply, "profile_pic"));
}

// Serves a failed request and an unusable base address alike. RETRY goes through GetRemoteConfig
// from the top, which puts the loading overlay back and registers the callbacks anew.
void ScreensManager::ShowFailedConfiguration() {
  HideLoading();
  tl::Ref<ScreensManager> self(this);
  ShowPopup(
      kFailedConfigurationMsg, "INFO", "RETRY", "QUIT", false,
      [self] {
        if (self) self->GetRemoteConfig();
      },
      [self] {
        if (self) self->QuitApplication();
      },
      nullptr, false);
}

// The message with the step goes out before the screen is shown, the same order as in
// StartSession. AfterLogin passes true for the registration step; the other callers here pass
// false.
void ScreensManager::ShowLoginScreen(bool registrationStep) {
  SendMessageToScreen(ScreenName::LoginScreen, {std::any(registrationStep)});
  ShowScreen(ScreenName::LoginScreen);
}

// The first attempt runs with `afterRetry` false and leaves RETRY and QUIT to the registered
// callbacks. RETRY calls this again with true; a second failure then reaches
// OnStartupRequestFailedAgain, whose own RETRY also comes back with true.
void ScreensManager::AutomaticLogin(bool afterRetry) {
  NetworkManager* network = Network();
  if (!network) return;
  ShowLoading(false, "");
  tl::Ref<ScreensManager> self(this);
  const auto retry = [](ScreensManager& m) { m.AutomaticLogin(true); };
  RegisterRetryOrQuit(*network, self, retry);
  // After a RETRY the failure comes back here, so that the same error cannot loop for ever.
  network->GetApiData(
      "check_logindetails", {},
      [self, afterRetry, retry](const ResponseData& response) {
        if (!self) return;
        if (afterRetry && (response.isError || response.isTimeOut)) {
          self->OnStartupRequestFailedAgain(response, retry);
        } else {
          self->OnLoginDetails(response);
        }
      },
      afterRetry, 0.f, false, kSessionRequestTimeOut, false);
}

// Shared by the login check and the dashboard request, each passing its own `retry`. A time-out
// may pass, so it offers the same request again; any other error offers a fresh login, with the
// server's "msg" if there is one.
void ScreensManager::OnStartupRequestFailedAgain(const ResponseData& response,
                                                 std::function<void(ScreensManager&)> retry) {
  HideLoading();
  tl::Ref<ScreensManager> self(this);
  const auto quit = [self] {
    if (self) self->QuitApplication();
  };
  if (response.isTimeOut) {
    ShowPopup(
        kNoConnectionMsg, "ALERT", "RETRY", "QUIT", false,
        [self, retry] {
          if (!self) return;
          self->ShowLoading(false, "");
          retry(*self);
        },
        quit, nullptr, false);
    return;
  }
  std::string msg = TextOf(response.jObject, "msg");
  if (msg.empty()) msg = kFreshLoginMsg;
  ShowPopup(
      msg, "LOGIN INFO", "LOG IN", "QUIT", false,
      [self] {
        if (!self) return;
        // The stored session is what the server cannot use; a pending run result is kept.
        tl::Log::Info("Session: a start-up request failed again after RETRY; offering a fresh login");
        self->ClearLocalData();
        self->ShowLoginScreen(false);
      },
      quit, nullptr, false);
}

// Sorts the reply into three ways on: a refused login goes to the login screen, a login held by
// another device to the prompt, and the rest to AfterLogin. The tips are taken first, so even a
// refused login refreshes them.
void ScreensManager::OnLoginDetails(const ResponseData& response) {
  const json& reply = response.jObject;
  // The `contains` test has to come before the subscript: on a const json, `operator[]` with a
  // missing key is undefined behaviour.
  if (GameManager* hub = GameManager::instance; hub && reply.contains("game_tips") && reply["game_tips"].is_array()) {
    std::vector<Gametip> tips;
    for (const json& item : reply["game_tips"]) {
      if (!item.is_object()) continue;
      try {
        tips.push_back(item.get<Gametip>());
      } catch (const json::exception&) {
        // A malformed tip is left out; the others still show.
      }
    }
    // The list is replaced as a whole, so an empty array in the reply clears the old tips, while a
    // reply without the key keeps them.
    hub->gametips = std::move(tips);
  }
  HideLoading();
  // A missing "response_code" reads as 0 and so counts as a refusal; only 1 lets the player in.
  if (IntOf(reply, "response_code", 0) != 1) {
    // The stored session is no good: the player logs in again (a pending run result is kept).
    tl::Log::Info("Session: the stored login was refused; showing the login screen");
    ClearSession();
    ShowLoginScreen(false);
    const std::string msg = TextOf(reply, "msg");
    // Raised after the login screen so that the message follows the screen change; without a "msg"
    // the player just sees the login screen.
    if (!msg.empty()) ShowPopup(msg, "LOGIN INFO", "GOT IT", "", false, nullptr, nullptr, nullptr, true);
    return;
  }
  // Read here and carried along through the prompt and the takeover, because the takeover's own
  // reply is not asked for it.
  const int lCode = IntOf(reply, "l_code", 0);
  if (TextOf(reply, "od_login") == "Y") {
    ShowOtherDevicePrompt(TextOf(reply, "msg"), lCode);
    return;
  }
  AfterLogin(lCode);
}

// `msg` and `lCode` are captured by value: the reply they came from is gone when a button is
// pressed, and a failed takeover needs both to show this same prompt again.
void ScreensManager::ShowOtherDevicePrompt(const std::string& msg, int lCode) {
  tl::Ref<ScreensManager> self(this);
  ShowPopup(
      msg, "LOGIN INFO", "CONTINUE", "BACK", false,
      [self, msg, lCode] {
        if (self) self->ContinueOnThisDevice(msg, lCode);
      },
      [self] {
        if (self) self->LogoutFromOtherDevicePrompt();
      },
      nullptr, false);
}

// Asks the server to move the session to this device. It does not use RegisterRetryOrQuit, because
// the second button here leads back to the prompt instead of leaving the game.
void ScreensManager::ContinueOnThisDevice(const std::string& msg, int lCode) {
  NetworkManager* network = Network();
  if (!network) return;
  ShowLoading(true, "");
  tl::Ref<ScreensManager> self(this);
  network->RegisterTimeOutErrorCallbacks(
      [self, msg, lCode] {
        if (self) self->ContinueOnThisDevice(msg, lCode);
      },
      [self, msg, lCode] {
        // Nothing changed on the server: the player chooses again.
        if (self) self->ShowOtherDevicePrompt(msg, lCode);
      });
  network->GetApiData(
      "update_otherdevicelogin", {},
      [self, lCode](const ResponseData& response) {
        if (!self) return;
        self->HideLoading();
        const std::string token = TextOf(response.jObject, "token");
        GameDataManager* data = GameDataManager::instance;
        // All three conditions must hold for a takeover: code 1, a token and somewhere to store
        // it. A reply with code 1 and an empty token is treated as refused.
        if (IntOf(response.jObject, "response_code", 0) != 1 || token.empty() || !data) {
          // Without a new session token the old one is of no use on this device.
          tl::Log::Info("Session: the takeover was refused; showing the login screen");
          self->ClearLocalData();
          self->ShowLoginScreen(false);
          return;
        }
        // Only the token changes; the e-mail and the id are written back as they were. It is
        // stored before AfterLogin, which goes on to further requests.
        data->UpdatePlayerDetails(data->EmailId(), token, data->Gid());
        self->AfterLogin(lCode);
      },
      false, 0.f, false, kSessionRequestTimeOut, false);
}

void ScreensManager::LogoutFromOtherDevicePrompt() {
  NetworkManager* network = Network();
  if (!network) return;
  ShowLoading(true, "");
  tl::Ref<ScreensManager> self(this);
  // The reply is not looked at: the local data is cleared and the session restarted either way.
  // The true after the callback sits where AutomaticLogin passes `afterRetry`, so a failed logout
  // comes back here too and cannot hold the player at the prompt.
  network->GetApiData(
      "logout", {},
      [self](const ResponseData&) {
        if (!self) return;
        self->HideLoading();
        self->ContinueRelaunchAPI(true);
      },
      true, 0.f, false, kLogoutTimeOut);
}

// The plain login and the takeover meet here. A missing "l_code" was read as 0, so such a player
// skips registration.
void ScreensManager::AfterLogin(int lCode) {
  if (lCode == 1) {
    ShowLoginScreen(true);  // the registration step; the login screen goes on with ProceedAfterLogin
  } else {
    ProceedAfterLogin();
  }
}

// Chains the last steps, each started by the one before: resend a stored run result, load the
// dashboard, start the player, then look for deep links.
void ScreensManager::ProceedAfterLogin() {
  ShowLoading(false, "");
  GameManager* hub = GameManager::instance;
  if (hub) tl::PlayerPrefs::SetInt(kOldAppVersionKey, hub->AppVersion_Code);
  tl::Ref<ScreensManager> self(this);
  auto toDashboard = [self] {
    if (!self) return;
    self->GetDashBoardAPIDataAndProceed([self] {
      // The manager and the hub are tested again here because this runs after network replies,
      // when either may have gone.
      GameManager* h = GameManager::instance;
      if (!self || !h) return;
      h->StartPlayer([self] {
        if (self) self->CheckForDeeplinks();
      });
    });
  };
  // The resend never blocks the way in: whatever the reply, the dashboard comes next.
  SendStoredSurfDataThen(toDashboard);
}

// With nothing to send, `then` runs before this returns; otherwise it runs from the reply to the
// score request. Callers must cope with both.
void ScreensManager::SendStoredSurfDataThen(std::function<void()> then) {
  GameDataManager* data = GameDataManager::instance;
  if (data && data->gameData.HasSurfData()) {
    const SurfResultData stored = data->gameData.RetriveSurfData();
    // A damaged file reads as an empty result (and is moved aside): nothing to send then. A result
    // without a game id can never be taken, so it goes.
    if (stored.game_id.empty()) data->gameData.DeleteSurfData();
    if (!stored.game_id.empty()) {
      GameManager* hub = GameManager::instance;
      // The true is handed on to GetApiData in the same place as `afterRetry` above, so a failed
      // send reaches the callback as well and `then` still runs.
      SendSurfDataToServer(stored.getDicValues(hub ? hub->onBoarding : std::string()), true,
                           [then = std::move(then)](const ResponseData&) {
                             if (then) then();
                           });
      return;
    }
  }
  if (then) then();
}

// `customAction` is copied into the reply handler and into `retry`, so it survives any number of
// retries and runs once a dashboard has been applied without a change of character.
void ScreensManager::GetDashBoardAPIDataAndProceed(std::function<void()> customAction, const std::string& unitId,
                                                   bool afterRetry) {
  NetworkManager* network = Network();
  if (!network) return;
  ShowLoading(false, "");
  FormFields fields;
  // Left out when no particular character is asked for, rather than sent empty.
  if (!unitId.empty()) fields["unit_id"] = unitId;
  tl::Ref<ScreensManager> self(this);
  const auto retry = [customAction](ScreensManager& m) { m.GetDashBoardAPIDataAndProceed(customAction, "", true); };
  RegisterRetryOrQuit(*network, self, retry);
  network->GetApiData(
      "get_dashboarddetails", std::move(fields),
      [self, customAction, afterRetry, retry](const ResponseData& response) {
        if (!self) return;
        if (afterRetry && (response.isError || response.isTimeOut)) {
          self->OnStartupRequestFailedAgain(response, retry);
        } else {
          self->OnDashboard(response, customAction);
        }
      },
      afterRetry, 0.f, false, kSessionRequestTimeOut, false);
}

// Applies the reply in a fixed order: compare the characters, store the records, call the service
// hooks, then either restart the session or run `customAction`. The comparison must come first
// because storing the records overwrites the old character.
void ScreensManager::OnDashboard(const ResponseData& response, const std::function<void()>& customAction) {
  const json& reply = response.jObject;
  GameDataManager* data = GameDataManager::instance;
  GameManager* hub = GameManager::instance;
  const json* character = ObjectOf(reply, "char_details");
  const std::string replyUnit = character ? TextOf(*character, "unit_id") : std::string();
  // Taken as a copy, since reading "char_details" further down writes into the same record.
  const std::string storedUnit = data ? data->char_details.unit_id : std::string();
  tl::Log::Info("Dashboard character ", replyUnit, ", stored character ", storedUnit);
  // "0" (or nothing) marks the record before the first dashboard.
  const bool characterChanged = character && !storedUnit.empty() && storedUnit != "0" && storedUnit != replyUnit;

  if (data) {
    Player_Details details;
    // The record is read into a local first, so SetPlayerData sees a complete one or is not
    // called. The object test skips a value of another type without the malformed warning.
    if (ObjectOf(reply, "player_details") && ReadRecord(reply, "player_details", details)) data->SetPlayerData(details);
    int balance = 0;
    if (ReadRecord(reply, "coin_balance", balance)) data->UpdatePlayerCoins(balance);
    // `balance` may still hold the coins here, but it is used only when ReadRecord has returned
    // true and so has overwritten it.
    if (ReadRecord(reply, "energy_balance", balance)) data->UpdatePlayerEnergyCan(balance);
    if (character) ReadRecord(reply, "char_details", data->char_details);
  }
  if (hub) {
    // Each key is read on its own, so one malformed record does not stop the others from being
    // updated.
    ReadRecord(reply, "referral_details", hub->referal_details);
    ReadRecord(reply, "upgr", hub->upgrade_Powerup_Data);
    ReadRecord(reply, "settings", hub->settings);
    if (reply.contains("onboarding") && reply["onboarding"].is_string()) {
      hub->onBoarding = reply["onboarding"].get<std::string>();
      // Only "Y" turns it on; any other text turns it off. Without the key both fields keep their
      // values, so the pair stays in step.
      hub->isOnBoarding = hub->onBoarding == "Y";
    }
  }
  // Called after the player details were applied, so that the token passed on is the current one;
  // without a data manager it is empty.
  SessionFlowHooks::UpdateFCMTokenToServer(data ? data->player_data()._fcmToken : std::string());
  // Every dashboard with ads enabled comes through here, not just the first; AdsManager ignores
  // the repeated start.
  if (data && data->adsSettings.enable_ads) SessionFlowHooks::InitializeAdSdk();

  if (characterChanged) {
    // The reply is applied, so the dashboard after the restart matches and goes on.
    tl::Log::Info("Session: the selected character changed on the server; restarting the session");
    // `customAction` is not run on this path.
    RelaunchAPI(false);
    return;
  }
  if (customAction) customAction();
}

void ScreensManager::SendSurfDataToServer(FormFields fields, bool canSendData,
                                          std::function<void(const ResponseData&)> callback) {
  NetworkManager* network = Network();
  if (!network) return;
  tl::Ref<ScreensManager> self(this);
  network->GetApiData(
      "update_score", std::move(fields),
      [self, callback](const ResponseData& response) {
        // Set anew by each reply: anything but "Y", a missing key included, resets it to false.
        if (self) self->isRelaunch = TextOf(response.jObject, "relaunch") == "Y";
        // Kept after a failure, so the next login (or the sync button) sends it again; a body the
        // server refuses for its size would be refused at every login, so it goes too.
        if ((!response.isError && !response.isTimeOut) || response.statusCode == kHttpPayloadTooLarge) {
          if (GameDataManager* data = GameDataManager::instance) data->gameData.DeleteSurfData();
        }
        // Runs last, so the callback finds `isRelaunch` and the stored result already up to date.
        // It is outside the test of `self` and runs even when the manager has gone.
        if (callback) callback(response);
      },
      canSendData, 0.f, false, kSurfDataTimeOut, false);
}

void ScreensManager::ClearLocalData() {
  if (GameDataManager* data = GameDataManager::instance) {
    // The character is reset together with the player's data: OnDashboard compares the stored
    // character with the server's, and one left from another player would look like a change and
    // restart the session.
    data->ClearAllData();
    data->SetCharecterDetails(CharDetails{});
  }
}

void ScreensManager::ClearSession() {
  if (GameDataManager* data = GameDataManager::instance) {
    data->ClearPlayerRecord();
    data->SetCharecterDetails(CharDetails{});
  }
}

// Outside the game scene the flow can start over at once. Inside it the scene must be unloaded
// first, which takes time, so a routine carries on from there.
void ScreensManager::ContinueRelaunchAPI(bool clearData) {
  if (clearData) ClearLocalData();
  CloseScreensTill(ScreenName::None, true);
  const tl::Scene* active = tl::Engine::Current().scenes().GetActiveScene();
  // No active scene is treated like being outside the game scene.
  if (!active || active->buildIndex() != kGameSceneBuildIndex) {
    GetRemoteConfig();
    return;
  }
  ShowLoading(false, "");
  StartRoutine(RelaunchInGameScene(clearData));
}

// Shows the main menu first, waits for the game scene to unload, and only then wakes the lobby's
// objects and logs in again.
tl::Routine ScreensManager::RelaunchInGameScene(bool clearData) {
  ShowScreen(ScreenName::MainMenu);
  co_await UnloadGameScene(false, ScreenLoadEnum::MainMenu);
  // Looked up after the wait, not before it, and each lobby object is tested in case it no longer
  // exists.
  if (GameManager* hub = GameManager::instance) {
    if (tl::GameObject* ui = hub->landingUIObjects.Get()) ui->SetActive(true);
    if (tl::GameObject* camera = hub->landingCamera.Get()) camera->SetActive(true);
  }
  const GameDataManager* data = GameDataManager::instance;
  if (clearData) {
    // ContinueRelaunchAPI has cleared the data already; the second pass also removes what was
    // stored while the scene unloaded.
    ClearLocalData();
    GetRemoteConfig();
  } else if (!data || data->Token().empty()) {
    GetRemoteConfig();  // no session left to log in with: the login screen follows
  } else {
    // Goes straight to the login check, so the base address and the ad settings of the last
    // configuration stay in use.
    AutomaticLogin();
  }
}
