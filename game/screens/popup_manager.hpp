#pragma once
#include <functional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/frame/hub_interfaces.hpp"

namespace tl {
class Text;
class UiImage;
}  // namespace tl
class CustomButton;

/// The one modal popup of the game: the message popup with one or two buttons, a toast, the in-run
/// countdown and the account panel, each a panel that slides in from above and out again. One panel
/// is shown at a time; showing one replaces the content and the actions of the one that is up.
///
/// Closing runs the pending action once the panel has slid out. Whether the back key (or any close
/// request) may close the panel is `canTakeDeviceBack`.
class PopupManager : public tl::Component, public IPopupPresenter {
 public:
  static inline PopupManager* instance = nullptr;

  static constexpr float kHiddenY = 880.f;  // anchored y a panel slides in from
  static constexpr float kShownY = 0.f;
  static constexpr float kClosedY = 800.f;  // anchored y a panel slides out to
  static constexpr float kSlideInSeconds = 0.7f;   // s, unscaled
  static constexpr float kSlideOutSeconds = 0.4f;  // s, unscaled
  static constexpr float kGodRaysTurnSeconds = 8.f;  // s per turn, unscaled

  // The message popup.
  tl::Ref<tl::RectTransform> popBGRect;
  tl::Ref<tl::GameObject> titleBGObj;
  tl::Ref<tl::Text> titleText, msgText, yesButtonText, noButtonText;
  tl::Ref<tl::GameObject> noBtnObj, closeBtnObj;
  tl::Ref<CustomButton> yesButton, noButton, closeButton;
  // The toast.
  tl::Ref<tl::RectTransform> toastBGRect;
  tl::Ref<tl::GameObject> tostBGObj, toastBtnObj;
  tl::Ref<tl::Text> toastMsgText, toastTitleText, tostYesText, tostNoText;
  tl::Ref<CustomButton> toastYesButton, toastNoButton;
  // The in-run countdown.
  tl::Ref<tl::RectTransform> countDownBGRect;
  tl::Ref<tl::GameObject> countDownBGObj;
  tl::Ref<tl::Text> countDownMsgText;
  // The account panel.
  tl::Ref<tl::RectTransform> account_popBGRect;
  tl::Ref<tl::GameObject> account_BGObj;
  tl::Ref<tl::Text> AccountPopUp_titleText, nikNameText, emailText, AccountPopUp_yesButtonText;
  tl::Ref<tl::UiImage> profilePic;
  tl::Ref<tl::RectTransform> _godRaysImgRect;
  tl::Ref<CustomButton> accountYesButton;

  /// The panel the next slide moves.
  tl::Ref<tl::RectTransform> animBGRect;
  std::function<void()> yesButtonAction;
  std::function<void()> noButtonAction;
  /// The pending action: run once when the panel has slid out.
  std::function<void()> closeButtonAction;
  /// Whether the back key (and any close request) may close the panel now.
  bool canTakeDeviceBack = false;
  std::string temp_Msg;
  std::string formattedTime;

  static void Describe(tl::FieldSet<PopupManager>& f);

  void Awake() override;
  void OnDestroy() override;

  /// A panel is up (from the start of its slide in to the end of its slide out).
  bool isActive() const { return isActive_; }

  void ShowPopup(const std::string& msg, const std::string& title, const std::string& yesText,
                 const std::string& noText, bool showCloseButton, std::function<void()> yes, std::function<void()> no,
                 std::function<void()> close, bool canTakeDeviceBack) override;
  /// A toast; without `showButton` it has no buttons. It has no pending action of its own.
  void ShowToast(const std::string& msg, const std::string& title, const std::string& yesText,
                 const std::string& noText, bool showButton, std::function<void()> yes, std::function<void()> no,
                 bool canTakeDeviceBack);
  /// The in-run countdown panel; only OnClick_Yes closes it.
  void ShowToastInGame(const std::string& msg);
  void updateCountDownMsg(const std::string& msg);
  /// The account panel with the selected character's picture and turning god rays.
  void ShowAccountPopUp(const std::string& picture, const std::string& nickname, const std::string& email,
                        const std::string& title, const std::string& yesText, std::function<void()> yes);
  void AccountPopUp_OnClick_Yes() { OnClick_Yes(); }
  /// Appends the maintenance end to the message just shown: whole days, or a countdown in seconds
  /// that closes the popup and restarts the session when it ends. The popup cannot be closed meanwhile.
  void UpdateTimerMessage_Maintenance(bool inDays, int time);

  void OnClick_Yes();
  void OnClick_No();
  /// Closes with the pending action as it stands, when the panel allows it (the back key's close).
  void OnClick_Close();
  /// The close of a scene change: like OnClick_Close, so a popup that must stay (not closable by the
  /// back key) is not swept away.
  void ForceClosePopUp() override;
  /// The back key's first step: closes the panel that is up, as far as it allows; true when one was up.
  static bool CloseIfOpen();

  /// "01h:02m:05s" for 3725 s: whole hours (days included), minutes and seconds.
  static std::string FormatMaintenanceTime(int seconds);

 private:
  /// What every show does first: a running slide out ends now (its action runs) and the
  /// maintenance countdown stops.
  void BeginShow();
  void SlideIn(tl::RectTransform* panel);
  void HidePopup();
  void FinishSlideOut();
  void StopMaintenanceCountdown();
  void MoveTo(tl::RectTransform* panel, float y, float seconds, std::function<void()> then);
  void ListenTo(const tl::Ref<CustomButton>& button, void (PopupManager::*handler)(), tl::Subscription& out);

  bool isActive_ = false;
  tl::Tween sq;
  bool slidingOut_ = false;
  std::function<void()> slideOutAction_;
  bool maintenanceRunning_ = false;
  tl::Tween godRays_;
  tl::Subscription yesClick_, noClick_, closeClick_, toastYesClick_, toastNoClick_, accountYesClick_;
};
