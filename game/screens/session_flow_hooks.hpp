#pragma once
#include <functional>
#include <string>

#include "game/frame/missing_hook.hpp"

/// Where the session flow reaches the push-message and ad services, which join the lobby after it.
/// Each service sets its entry when it is created; until then the call does nothing, so a session
/// runs to the main menu without them.
struct SessionFlowHooks {
  /// Uploads the stored push token; the service decides whether it was uploaded already.
  static inline std::function<void(const std::string& fcmToken)> updateFcmTokenToServer;
  /// Starts the ad service (called when the remote configuration enables ads).
  static inline std::function<void()> initializeAdSdk;
  /// A reply's `user_settings.no_ads` switches interstitial ads for the rest of the session.
  static inline std::function<void(bool canShow)> setCanShowAdsToThisUser;

  static void UpdateFCMTokenToServer(const std::string& fcmToken) {
    CallHook(updateFcmTokenToServer, "SessionFlowHooks::updateFcmTokenToServer", fcmToken);
  }
  static void InitializeAdSdk() { CallHook(initializeAdSdk, "SessionFlowHooks::initializeAdSdk"); }
  static void SetCanShowAdsToThisUser(bool canShow) {
    CallHook(setCanShowAdsToThisUser, "SessionFlowHooks::setCanShowAdsToThisUser", canShow);
  }
  /// Clears every entry (tests, and a lobby being torn down).
  static void Reset() {
    updateFcmTokenToServer = nullptr;
    initializeAdSdk = nullptr;
    setCanShowAdsToThisUser = nullptr;
  }
};
