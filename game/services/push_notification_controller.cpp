/*
 * Handles the two things a push client reports: registration tokens and messages. A token is
 * handed to GameDataManager; its upload is a separate step that other code starts through the
 * SessionFlowHooks entry set in Awake. A message goes through ParseDataString and ScreenForCode,
 * and the resulting screen is left with the screens navigator as pending. Bad input stops on the
 * way without changing the pending screen.
 */
#include "game/services/push_notification_controller.hpp"

#include "engine/core/singleton.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/storage/player_prefs.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/missing_hook.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/net/response_data.hpp"
#include "game/screens/session_flow_hooks.hpp"

TL_REGISTER_COMPONENT(PushNotificationController);

void PushNotificationController::Describe(tl::FieldSet<PushNotificationController>&) {}

void PushNotificationController::Awake() {
  if (!tl::ClaimPersistentSingleton(instance, this)) return;
  tl::Ref<PushNotificationController> self(this);
  // The hook can be called at any time, so it holds a Ref and tests it before each call rather
  // than keeping a raw `this`.
  SessionFlowHooks::updateFcmTokenToServer = [self](const std::string& token) {
    if (self) self->UpdateFCMTokenToServer(token);
  };
}

void PushNotificationController::OnDestroy() {
  // Without this test, destroying a duplicate would clear the hook that the live instance had set.
  if (instance != this) return;
  SessionFlowHooks::updateFcmTokenToServer = nullptr;
  tl::ReleaseSingleton(instance, this);
}

// The token is only recorded here; UpdateFCMTokenToServer sends it when the hook is called.
void PushNotificationController::OnTokenReceived(const std::string& token) {
  tl::Log::Info("Received push registration token");
  if (GameDataManager* data = GameDataManager::instance) {
    data->UpdateFCMToken(token);
  } else {
    WarnMissingHook("GameDataManager::instance");
  }
}

// Missing keys keep their defaults, but one key of the wrong type rejects the whole record.
// {"type":"x","data":3} gives empty title and url and code 3; {"title":5} gives nothing.
std::optional<PushNotifyDpData> PushNotificationController::ParseDataString(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  PushNotifyDpData record;
  for (const auto& [key, target] : {std::pair{"title", &record.title}, {"type", &record.type}, {"url", &record.url}}) {
    const auto it = j.find(key);
    if (it == j.end()) continue;
    if (!it->is_string()) return std::nullopt;
    *target = it->get<std::string>();
  }
  if (const auto it = j.find("data"); it != j.end()) {
    const auto code = CheckedNumber<int>(*it);
    if (!code) return std::nullopt;
    record.data = *code;
  }
  return record;
}

void PushNotificationController::OnMessageReceived(const tl::PushMessage& message) {
  const auto it = message.data.find("dataString");
  // A message without "dataString" is treated like one with an empty text: it is ignored without a
  // warning, unlike text that fails to parse.
  const std::string text = it == message.data.end() ? std::string() : it->second;
  if (text.empty()) return;
  const auto record = ParseDataString(text);
  if (!record) {
    tl::Log::Warn("A push message's data is not a valid record; it opens nothing");
    return;
  }
  // Replaced only after a successful parse, so `data` keeps the last valid record.
  data = *record;
  PushNotificationDeepLinkNavigation(data);
}

// An explicit table, not a cast, so reordering ScreenName does not change what a code opens. Code
// 6 or -1 gives nothing.
std::optional<ScreenName> PushNotificationController::ScreenForCode(int code) {
  switch (code) {
    case 0: return ScreenName::ShopScreen;
    case 1: return ScreenName::MissionsScreen;
    case 2: return ScreenName::UpgradeScreen;
    case 3: return ScreenName::RankingScreen;
    case 4: return ScreenName::ProfileScreen;
    case 5: return ScreenName::ShareScreen;
    default: return std::nullopt;
  }
}

void PushNotificationController::PushNotificationDeepLinkNavigation(const PushNotifyDpData& record) {
  const auto screen = ScreenForCode(record.data);
  if (!screen) return;
  GameManager* hub = GameManager::instance;
  // A missing hub and a hub without a navigator both end in the same warning, and the request is
  // dropped.
  if (IScreensNavigator* screens = hub ? hub->screensManager.Get() : nullptr) {
    screens->SetDeepLinkScreen(*screen);
  } else {
    WarnMissingHook("GameManager::screensManager");
  }
}

void PushNotificationController::UpdateFCMTokenToServer(const std::string& token) {
  // Without a token there is nothing the server could reach; sending one would wipe the stored one.
  if (token.empty() || tl::PlayerPrefs::HasKey(kUploadedKey)) return;
  NetworkManager* network = NetworkManager::instance;
  if (!network) {
    WarnMissingHook("NetworkManager::instance");
    return;
  }
  network->GetApiData(
      "update_fcm", {{"fcm", token}},
      [](const ResponseData& response) {
        const nlohmann::json& reply = response.jObject;
        if (response.isError || response.isTimeOut || !reply.is_object()) return;
        const auto status = reply.find("status");
        // Only a status of "S" marks the upload as done. After an error, a timeout or another
        // status the key stays absent, so the next call sends again.
        if (status != reply.end() && status->is_string() && *status == "S") tl::PlayerPrefs::SetString(kUploadedKey, "Y");
      },
      true, kUploadDelay, false, kUploadTimeOut, false);
}
