#pragma once

#include <functional>
#include <string>

/// What the REST client asks of the screens and the popup: the modal popup, the loading overlays,
/// restarting the session and quitting. The screens' managers implement it; tests record it.
class INetworkUi {
 public:
  virtual ~INetworkUi() = default;

  /// The one modal popup (an empty `noText` shows one button).
  virtual void ShowPopup(const std::string& msg, const std::string& title, const std::string& yesText,
                         const std::string& noText, bool showCloseButton, std::function<void()> yes,
                         std::function<void()> no, std::function<void()> close, bool canTakeDeviceBack) = 0;
  /// Appends the maintenance end time to the popup just shown (`time` in days or seconds).
  virtual void UpdateTimerMessage_Maintenance(bool inDays, int time) = 0;

  virtual void ShowLoading(bool isMiniLoading, const std::string& customTxt) = 0;
  virtual void HideLoading() = 0;
  /// 1 when the mini overlay is open, else 2 when the full one is, else 0.
  virtual int GetMiniOrFullLoadingShowing() const = 0;

  /// Restarts the session, clearing the local data first when `clearData`.
  virtual void RelaunchAPI(bool clearData) = 0;
  /// Restarts the session after the server refused it: the session and the player record go, the
  /// device's own settings (volumes, side, graphics) stay.
  virtual void RelaunchAfterRefusedSession() { RelaunchAPI(true); }
  virtual void QuitApplication() = 0;
};
