#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/component.hpp"
#include "engine/services/push_client.hpp"
#include "game/common/screen_name.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// The data a push message carries in its "dataString": which screen it opens.
struct PushNotifyDpData {
  std::string title;
  std::string type;
  int data = 0;  ///< the screen code of the route table
  std::string url;
};

/// Keeps the device's push token in the player's record and uploads it once per token, and turns a
/// push message's screen code into the screen the session flow opens at its next check for links.
/// Lives on a persistent lobby object; the first one created is `instance`.
class PushNotificationController : public tl::Component {
 public:
  static inline PushNotificationController* instance = nullptr;
  static constexpr const char* kUploadedKey = "fcmUpdated";
  static constexpr float kUploadDelay = 1.2f;  // s
  static constexpr int kUploadTimeOut = 10;    // s

  /// The last message's data.
  PushNotifyDpData data;

  static void Describe(tl::FieldSet<PushNotificationController>& f);

  void Awake() override;
  void OnDestroy() override;

  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const tl::PushMessage& message);
  /// Makes the screen of `record`'s code pending; a code outside the table changes nothing.
  void PushNotificationDeepLinkNavigation(const PushNotifyDpData& record);
  /// Uploads `token` with update_fcm unless the server has it already; an empty token is not sent.
  void UpdateFCMTokenToServer(const std::string& token);

  /// The screen of a push code: 0 store, 1 missions, 2 upgrades, 3 rankings, 4 profile, 5 share.
  static std::optional<ScreenName> ScreenForCode(int code);
  /// Reads a "dataString"; nothing when it is not a JSON object or a key has the wrong type.
  static std::optional<PushNotifyDpData> ParseDataString(const std::string& text);
};
