/*
 * Drives one object that holds several panels and lets a single one slide in or out at a time.
 * Each show call first settles the previous panel through BeginShow, fills in text and actions,
 * and hands its panel to SlideIn. A click copies its action into closeButtonAction and calls
 * HidePopup, which parks that action in slideOutAction_ and starts the slide out; FinishSlideOut
 * then switches the object off and runs it. All closing passes through HidePopup, so
 * canTakeDeviceBack is the one gate, and the click handlers for yes and no open it themselves.
 */
#include "game/screens/popup_manager.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/platform/log.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/common/timer_event_type.hpp"
#include "game/frame/event_timer.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(PopupManager);

namespace {

// Both helpers skip a reference that does not resolve, so a prefab may leave out a label or an
// object without every show method testing for it.
void SetText(const tl::Ref<tl::Text>& label, const std::string& value) {
  if (tl::Text* t = label.Get()) t->text = value;
}

void SetActive(const tl::Ref<tl::GameObject>& object, bool active) {
  if (tl::GameObject* go = object.Get()) go->SetActive(active);
}

}  // namespace

void PopupManager::Describe(tl::FieldSet<PopupManager>& f) {
  f.Ref("popBGRect", &PopupManager::popBGRect)
      .Ref("titleBGObj", &PopupManager::titleBGObj)
      .Ref("titleText", &PopupManager::titleText)
      .Ref("msgText", &PopupManager::msgText)
      .Ref("yesButtonText", &PopupManager::yesButtonText)
      .Ref("noButtonText", &PopupManager::noButtonText)
      .Ref("noBtnObj", &PopupManager::noBtnObj)
      .Ref("closeBtnObj", &PopupManager::closeBtnObj)
      .Ref("yesButton", &PopupManager::yesButton)
      .Ref("noButton", &PopupManager::noButton)
      .Ref("closeButton", &PopupManager::closeButton)
      .Ref("toastBGRect", &PopupManager::toastBGRect)
      .Ref("tostBGObj", &PopupManager::tostBGObj)
      .Ref("toastBtnObj", &PopupManager::toastBtnObj)
      .Ref("toastMsgText", &PopupManager::toastMsgText)
      .Ref("toastTitleText", &PopupManager::toastTitleText)
      .Ref("tostYesText", &PopupManager::tostYesText)
      .Ref("tostNoText", &PopupManager::tostNoText)
      .Ref("toastYesButton", &PopupManager::toastYesButton)
      .Ref("toastNoButton", &PopupManager::toastNoButton)
      .Ref("countDownBGRect", &PopupManager::countDownBGRect)
      .Ref("countDownBGObj", &PopupManager::countDownBGObj)
      .Ref("countDownMsgText", &PopupManager::countDownMsgText)
      .Ref("account_popBGRect", &PopupManager::account_popBGRect)
      .Ref("account_BGObj", &PopupManager::account_BGObj)
      .Ref("AccountPopUp_titleText", &PopupManager::AccountPopUp_titleText)
      .Ref("nikNameText", &PopupManager::nikNameText)
      .Ref("emailText", &PopupManager::emailText)
      .Ref("AccountPopUp_yesButtonText", &PopupManager::AccountPopUp_yesButtonText)
      .Ref("profilePic", &PopupManager::profilePic)
      .Ref("_godRaysImgRect", &PopupManager::_godRaysImgRect)
      .Ref("accountYesButton", &PopupManager::accountYesButton);
}

// The handler captures this directly, so each subscription is kept in a member of the same object.
// A button that does not resolve leaves its subscription untouched.
void PopupManager::ListenTo(const tl::Ref<CustomButton>& button, void (PopupManager::*handler)(),
                            tl::Subscription& out) {
  if (CustomButton* b = button.Get()) out = b->onClick.Subscribe([this, handler] { (this->*handler)(); });
}

void PopupManager::Awake() {
  if (instance && instance != this) return;  // a later copy stays as it is
  instance = this;
  ListenTo(yesButton, &PopupManager::OnClick_Yes, yesClick_);
  ListenTo(noButton, &PopupManager::OnClick_No, noClick_);
  ListenTo(closeButton, &PopupManager::OnClick_Close, closeClick_);
  ListenTo(toastYesButton, &PopupManager::OnClick_Yes, toastYesClick_);
  ListenTo(toastNoButton, &PopupManager::OnClick_No, toastNoClick_);
  ListenTo(accountYesButton, &PopupManager::AccountPopUp_OnClick_Yes, accountYesClick_);
  // Fills the hub's slot only when it is empty, so a popup manager that is already set there
  // stays.
  if (GameManager* hub = GameManager::instance; hub && !hub->popupManager) hub->popupManager.Set(this, this);
  gameObject()->SetActive(false);
}

// Ends the work that could outlast the object: the registered maintenance event and both tweens.
// The instance pointer is cleared only by its holder, so destroying a later copy leaves the live
// popup reachable.
void PopupManager::OnDestroy() {
  StopMaintenanceCountdown();
  sq.Kill();
  godRays_.Kill();
  if (instance == this) instance = nullptr;
}

// One tween handle serves both directions, so a new slide kills the one under way. Only y moves; x
// is read again at each step. Without a tween manager the panel jumps and `then` runs before this
// returns, so callers must set their state before calling, as HidePopup does.
void PopupManager::MoveTo(tl::RectTransform* panel, float y, float seconds, std::function<void()> then) {
  sq.Kill();
  if (!tl::TweenManager::TryCurrent()) {  // nothing animates: the slide ends at once
    panel->SetAnchoredPosition({panel->anchoredPosition().x, y});
    if (then) then();
    return;
  }
  tl::Ref<tl::RectTransform> target(panel);
  sq = tl::Tweens::To([target] { return target ? target->anchoredPosition().y : 0.f; },
                      [target](float v) {
                        if (target) target->SetAnchoredPosition({target->anchoredPosition().x, v});
                      },
                      y, seconds)
           .SetUnscaled()
           .SetLink(LifeToken());
  if (then) sq.OnComplete(std::move(then));
}

void PopupManager::BeginShow() {
  StopMaintenanceCountdown();
  if (slidingOut_) {
    // The player's choice still counts when another panel takes over before the slide ended.
    slidingOut_ = false;
    // The slot is emptied before the call, so an action that itself shows a popup comes back
    // through BeginShow with nothing left to run twice.
    if (auto chosen = std::exchange(slideOutAction_, nullptr)) chosen();
  }
}

void PopupManager::SlideIn(tl::RectTransform* panel) {
  gameObject()->SetActive(true);
  isActive_ = true;
  tl::RectTransform* previous = animBGRect.Get();
  // One panel at a time: the one that was up goes back above the screen.
  if (previous && previous != panel) previous->SetAnchoredPosition({previous->anchoredPosition().x, kHiddenY});
  animBGRect = panel;
  if (!panel) {
    tl::Log::Error("Popup panel not wired");
    return;
  }
  // Starts from y 880 even if this same panel is already up, so new content always drops in from
  // above.
  panel->SetAnchoredPosition({panel->anchoredPosition().x, kHiddenY});
  MoveTo(panel, kShownY, kSlideInSeconds, nullptr);
  // Set after MoveTo, which creates the tween. OutBack runs slightly past y 0 and settles back;
  // the slide out does not get this ease.
  sq.SetEase(tl::Ease::OutBack);
}

// Starts the slide out unless the panel may not close, is missing, is already leaving or was never
// shown. The yes and no actions are dropped and the pending one moves to slideOutAction_, so a
// second click during the 0.4 s slide finds no action and is turned away by slidingOut_.
void PopupManager::HidePopup() {
  tl::RectTransform* panel = animBGRect.Get();
  if (!canTakeDeviceBack || !panel || slidingOut_ || !isActive_) return;
  yesButtonAction = nullptr;
  noButtonAction = nullptr;
  slidingOut_ = true;
  slideOutAction_ = std::exchange(closeButtonAction, nullptr);
  tl::Ref<PopupManager> self(this);
  MoveTo(panel, kClosedY, kSlideOutSeconds, [self] {
    if (self) self->FinishSlideOut();
  });
}

void PopupManager::FinishSlideOut() {
  // BeginShow may have ended this slide already and run its action; a late completion must not
  // switch off the panel that took over.
  if (!slidingOut_) return;
  slidingOut_ = false;
  gameObject()->SetActive(false);
  isActive_ = false;
  // Switched off before the action runs, so a popup the action shows keeps its parts.
  SetActive(titleBGObj, false);
  SetActive(tostBGObj, false);
  SetActive(countDownBGObj, false);
  SetActive(account_BGObj, false);
  // Taken out of the member before it runs, because the action may show and close another popup,
  // which needs the slot for itself.
  if (auto action = std::exchange(slideOutAction_, nullptr)) action();
}

// An empty noText makes a one-button popup. With yes = A and an empty noText, both the button and
// a close run A. With yes = A, no = B and no close button, a back key close runs B; with the close
// button shown it runs `close` instead.
void PopupManager::ShowPopup(const std::string& msg, const std::string& title, const std::string& yesText,
                             const std::string& noText, bool showCloseButton, std::function<void()> yes,
                             std::function<void()> no, std::function<void()> close, bool backKeyCloses) {
  BeginShow();
  if (!title.empty()) SetText(titleText, title);
  SetActive(titleBGObj, !title.empty());
  SetText(msgText, msg);
  canTakeDeviceBack = backKeyCloses;
  SlideIn(popBGRect.Get());
  SetText(yesButtonText, yesText);
  // Copied, not moved: the one-button branch below still needs `yes` for the pending action. The
  // same holds for `no` in the other branch.
  yesButtonAction = yes;
  if (noText.empty()) {
    SetActive(noBtnObj, false);
    noButtonAction = nullptr;
    closeButtonAction = std::move(yes);  // closing a one-button popup does what its button does
  } else {
    SetText(noButtonText, noText);
    SetActive(noBtnObj, true);
    noButtonAction = no;
    closeButtonAction = showCloseButton ? std::move(close) : std::move(no);
  }
  SetActive(closeBtnObj, showCloseButton);
}

void PopupManager::ShowToast(const std::string& msg, const std::string& title, const std::string& yesText,
                             const std::string& noText, bool showButton, std::function<void()> yes,
                             std::function<void()> no, bool backKeyCloses) {
  BeginShow();
  SetActive(tostBGObj, true);
  SetText(toastMsgText, msg);
  SetText(toastTitleText, title);
  SetText(tostYesText, yesText);
  SetText(tostNoText, noText);
  yesButtonAction = std::move(yes);
  noButtonAction = std::move(no);
  // A back key close therefore slides the toast out without running anything; only a click puts an
  // action here.
  closeButtonAction = nullptr;
  canTakeDeviceBack = backKeyCloses;
  SlideIn(toastBGRect.Get());
  SetActive(toastBtnObj, showButton);
}

void PopupManager::ShowToastInGame(const std::string& msg) {
  BeginShow();
  SetActive(countDownBGObj, true);
  SetText(countDownMsgText, msg);
  yesButtonAction = nullptr;
  noButtonAction = nullptr;
  closeButtonAction = nullptr;
  // Makes HidePopup refuse every close request until a click handler sets the flag again. With all
  // three actions null, such a click just closes the panel.
  canTakeDeviceBack = false;
  SlideIn(countDownBGRect.Get());
}

// Changes the text alone and starts no slide, so it can be called for each count without
// disturbing the panel.
void PopupManager::updateCountDownMsg(const std::string& msg) { SetText(countDownMsgText, msg); }

// The first argument is not used: the picture comes from char_details.pic_url in the stored player
// data.
void PopupManager::ShowAccountPopUp(const std::string&, const std::string& nickname, const std::string& email,
                                    const std::string& title, const std::string& yesText, std::function<void()> yes) {
  BeginShow();
  SetText(AccountPopUp_titleText, title);
  SetText(nikNameText, nickname);
  SetText(emailText, email);
  SetActive(account_BGObj, true);
  SlideIn(account_popBGRect.Get());
  SetText(AccountPopUp_yesButtonText, yesText);
  yesButtonAction = std::move(yes);
  noButtonAction = nullptr;
  closeButtonAction = nullptr;

  GameManager* hub = GameManager::instance;
  if (hub && GameDataManager::instance) {
    tl::Ref<tl::UiImage> picture = profilePic;
    hub->GetSpriteFromServer(GameDataManager::instance->char_details.pic_url,
                             [picture](bool, std::shared_ptr<tl::Sprite> sprite) {
                               // The callback holds a reference and tests it, since the panel may
                               // be gone when the picture arrives. Without a sprite the previous
                               // picture stays.
                               if (picture && sprite) picture->sprite = *sprite;
                             },
                             true);
  }
  // One endless turn for the life of the panel, however often it is shown.
  tl::RectTransform* rays = _godRaysImgRect.Get();
  if (rays && !godRays_.IsActive() && tl::TweenManager::TryCurrent()) {
    tl::Ref<tl::RectTransform> target(rays);
    // Runs from 0 to 360 in 8 s, 45 degrees a second. The linear ease keeps the speed even, and as
    // 360 looks the same as 0, the restart shows no jump.
    godRays_ = tl::Tweens::To([] { return 0.f; },
                              [target](float degrees) {
                                if (target) target->SetLocalEulerAngles({0.f, 0.f, -degrees});
                              },
                              360.f, kGodRaysTurnSeconds)
                   .SetEase(tl::Ease::Linear)
                   .SetLoops(-1, tl::LoopType::Restart)
                   .SetUnscaled()
                   .SetLink(rays->LifeToken());
  }
  canTakeDeviceBack = true;
}

// Negative input counts as 0. Hours are not wrapped into days: 90000 s gives "25h:00m:00s".
std::string PopupManager::FormatMaintenanceTime(int seconds) {
  const int s = std::max(seconds, 0);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02dh:%02dm:%02ds", s / 3600, s % 3600 / 60, s % 60);
  return buffer;
}

// Call it after ShowPopup: that call writes the message read here, stops an earlier countdown and
// sets canTakeDeviceBack, which must end up false. In days no timer runs, and 1 gives "ENDS IN 1
// DAY", 3 gives "ENDS IN 3 DAYS".
void PopupManager::UpdateTimerMessage_Maintenance(bool inDays, int time) {
  canTakeDeviceBack = false;
  tl::Text* message = msgText.Get();
  temp_Msg = message ? message->text : std::string();
  if (inDays) {
    SetText(msgText, temp_Msg + "\nENDS IN " + std::to_string(time) + " DAY" + (time > 1 ? "S" : ""));
    return;
  }
  EventTimer* timer = EventTimer::instance;
  if (!timer) {
    tl::Log::Error("No event timer for the maintenance countdown");
    return;
  }
  tl::Ref<PopupManager> self(this);
  maintenanceRunning_ = true;
  timer->RegisterForTimer(
      TimerKey(TimerEventType::Maintenance), static_cast<float>(time),
      [self](int left) {
        if (!self) return;
        self->formattedTime = FormatMaintenanceTime(left);
        // Rebuilt from the saved message on each tick, so the time line is replaced and does not
        // pile up.
        SetText(self->msgText, self->temp_Msg + "\nENDS IN " + self->formattedTime);
      },
      [self] {
        if (!self) return;
        self->maintenanceRunning_ = false;
        // HidePopup would refuse without this. The pending action is cleared next, so the
        // message's own button action does not run beside the relaunch, which starts without
        // waiting for the slide out.
        self->canTakeDeviceBack = true;
        self->closeButtonAction = nullptr;
        self->HidePopup();
        if (ScreensManager* navigator = ScreensManager::instance) navigator->RelaunchAPI(true);
      });
}

void PopupManager::StopMaintenanceCountdown() {
  // Removes the event only if this popup registered it and it has not ended.
  if (!maintenanceRunning_) return;
  maintenanceRunning_ = false;
  if (EventTimer* timer = EventTimer::instance) timer->RemoveEvent(TimerKey(TimerEventType::Maintenance));
}

// Works even when the back key may not close the panel: the gate is opened first, then the yes
// action becomes the pending one and runs after the slide out.
void PopupManager::OnClick_Yes() {
  canTakeDeviceBack = true;
  closeButtonAction = yesButtonAction;
  HidePopup();
}

void PopupManager::OnClick_No() {
  canTakeDeviceBack = true;
  closeButtonAction = noButtonAction;
  HidePopup();
}

void PopupManager::OnClick_Close() { HidePopup(); }

void PopupManager::ForceClosePopUp() { HidePopup(); }

bool PopupManager::CloseIfOpen() {
  PopupManager* popup = instance;
  if (!popup || !popup->isActive()) return false;
  // The panel may refuse to close; the result is still true, so the caller can treat the key press
  // as used.
  popup->OnClick_Close();
  return true;
}
