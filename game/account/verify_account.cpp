/*
 * Takes a guest through two panels: an e-mail address is sent to `guest_otp`, then the code typed
 * by the player to `validate_otp`. The first reply sets `loginOrRegister`, the number of resends
 * and the resend wait; the second brings the account id and token. A new address is stored and the
 * screen closes, while an existing account is stored and then moved here by
 * `update_otherdevicelogin`, which relaunches the session. `email` holds the address through all
 * of these steps and is written to the player record only after verification. The resend wait runs
 * in the shared EventTimer, so it has to be stopped when the screen hides or is destroyed.
 */
#include "game/account/verify_account.hpp"

#include "engine/platform/app_host.hpp"
#include "engine/platform/log.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/toggle.hpp"
#include "game/account/account_ui.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/common/timer_event_type.hpp"
#include "game/frame/event_timer.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/login_screen.hpp"

TL_REGISTER_COMPONENT(VerifyAccount);

using namespace account_ui;

namespace {
constexpr const char* kInvalidEmailMsg = "Invalid Email";
constexpr const char* kOtpInfoMsg = "OTP will be sent";
constexpr const char* kOtpSentTo = "OTP send to : ";
constexpr const char* kInvalidOtpMsg = "INVALID OTP";

// Built from the event type alone, not from this screen, so another screen using the same type
// shares the key; `isOtpTimerCountGng` tells whether the countdown is this screen's.
std::string ResendKey() { return TimerKey(TimerEventType::OTP_ResendEnable); }
}  // namespace

void VerifyAccount::Describe(tl::FieldSet<VerifyAccount>& f) {
  DescribeScreen(f);
  f.Field("show3DObjects", static_cast<bool VerifyAccount::*>(&Screen_Base_Anim::show3DObjects))
      .Ref("emailPopUp", &VerifyAccount::emailPopUp)
      .Ref("otpPopUp", &VerifyAccount::otpPopUp)
      .Ref("_emailIDScreen_EmailInput", &VerifyAccount::_emailIDScreen_EmailInput)
      .Ref("_otp_Inputfield", &VerifyAccount::_otp_Inputfield)
      .Ref("_InvalidEmailTxt", &VerifyAccount::_InvalidEmailTxt)
      .Ref("_infoEmailTxt", &VerifyAccount::_infoEmailTxt)
      .Ref("_InvalidOTPTxt", &VerifyAccount::_InvalidOTPTxt)
      .Ref("_otpScreen_ResendTimerText", &VerifyAccount::_otpScreen_ResendTimerText)
      .Ref("otpSendToTxt", &VerifyAccount::otpSendToTxt)
      .Ref("terms_conditionsToggle", &VerifyAccount::terms_conditionsToggle)
      .Ref("_emailSubmit_Btn", &VerifyAccount::_emailSubmit_Btn)
      .Ref("_otpSubmit_Btn", &VerifyAccount::_otpSubmit_Btn)
      .Ref("otpResendBtn", &VerifyAccount::otpResendBtn)
      .Ref("emailCloseBtn", &VerifyAccount::emailCloseBtn)
      .Ref("otpCloseBtn", &VerifyAccount::otpCloseBtn)
      .Ref("termsLinkBtn", &VerifyAccount::termsLinkBtn);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle and input rules.

void VerifyAccount::Awake() {
  if (tl::Toggle* t = terms_conditionsToggle.Get()) {
    termsSub_ = t->onValueChanged.Subscribe([this](bool on) {
      // Stored before the rule runs, because ApplyEmailRule reads it: the submit button needs both
      // a valid address and accepted terms.
      isterms_condition = on;
      ApplyEmailRule(FieldText(_emailIDScreen_EmailInput));
    });
  }
  if (tl::InputField* field = _emailIDScreen_EmailInput.Get()) {
    emailSub_ = field->onValueChanged.Subscribe([this](const std::string& text) {
      // An edit makes the last refusal out of date, so it goes at once instead of waiting for the
      // timed clear.
      SetText(_InvalidEmailTxt, "");
      ApplyEmailRule(text);
    });
  }
  if (tl::InputField* field = _otp_Inputfield.Get()) {
    otpSub_ = field->onValueChanged.Subscribe([this](const std::string& text) { OnOtpChanged(text); });
  }
  // Skips buttons that are not set, and keeps the subscriptions of the others for the life of the
  // screen.
  auto listen = [this](CustomButton* button, std::function<void()> handler) {
    if (button) clickSubs_.push_back(button->onClick.Subscribe(std::move(handler)));
  };
  listen(_emailSubmit_Btn, [this] { OnClickEmailSubmitBtn(); });
  listen(_otpSubmit_Btn, [this] { OnClickOtpSubmitBtn(); });
  listen(otpResendBtn, [this] { RequestOtp(true); });
  listen(emailCloseBtn, [this] { DeviceBack(); });
  listen(otpCloseBtn, [this] { OnclickOtpCloseBtnClick(); });
  listen(termsLinkBtn, [this] { OnTermsAndConditionBtnClick(); });
  Screen_Base_Anim::Awake();
}

void VerifyAccount::OnDestroy() {
  StopResendCountdown();
  Screen_Base_Anim::OnDestroy();
}

// Only a valid text reaches `email`, so emptying or breaking the field leaves the last valid
// address there for the requests that still need it.
void VerifyAccount::ApplyEmailRule(const std::string& text) {
  const bool valid = !text.empty() && LoginScreen::IsValidEmail(text);
  SetInteractable(_emailSubmit_Btn, valid && isterms_condition);
  if (valid) email = text;
}

void VerifyAccount::OnOtpChanged(const std::string& text) {
  const tl::InputField* field = _otp_Inputfield.Get();
  const int limit = field ? field->characterLimit : 0;
  // The code must be exactly as long as the field's character limit: with a limit of 6, five
  // characters keep the button off and six turn it on. Without a field the limit is 0, which a
  // non-empty text cannot match.
  SetInteractable(_otpSubmit_Btn, !text.empty() && static_cast<int>(CharCount(text)) == limit);
}

void VerifyAccount::Show() {
  Screen_Base_Anim::Show();
  if (tl::InputField* field = _emailIDScreen_EmailInput.Get()) field->SetText("");
  if (tl::Toggle* t = terms_conditionsToggle.Get()) t->SetIsOn(false);
  // Set after the field and the toggle, so the closed starting state holds whether or not those
  // writes raised the handlers from Awake.
  isterms_condition = false;
  SetInteractable(_emailSubmit_Btn, false);
  SetInteractable(_otpSubmit_Btn, false);
  SetInteractable(otpResendBtn, false);
  SetText(_InvalidEmailTxt, "");
  SetText(_InvalidOTPTxt, "");
  SetText(_infoEmailTxt, kOtpInfoMsg);
  SetActive(_infoEmailTxt, true);
  if (tl::InputField* field = _otp_Inputfield.Get()) {
    field->SetText("");
    // Locked until OnOtpRequestReply confirms that a code was sent.
    field->SetInteractable(false);
  }
  SetActive(emailPopUp, true);
  SetActive(otpPopUp, false);
}

void VerifyAccount::Hide(std::function<void()> OnAnimComplete) {
  // A countdown left running would write into a screen that is gone, or hold the login screen's.
  StopResendCountdown();
  Screen_Base_Anim::Hide(std::move(OnAnimComplete));
}

// ---------------------------------------------------------------------------------------------
// Requesting the code.

void VerifyAccount::OnClickEmailSubmitBtn() {
  Log("email", "submit");
  // Tests `email` rather than the field, since that is what PostForAddress sends.
  if (!LoginScreen::IsValidEmail(email)) {
    SetText(_InvalidEmailTxt, kInvalidEmailMsg);
    return;
  }
  // Stays off until OnOtpChanged sees a code of full length.
  SetInteractable(_otpSubmit_Btn, false);
  RequestOtp(false);
}

void VerifyAccount::PostForAddress(const std::string& endpoint, NetworkManager::FormFields fields,
                                   NetworkManager::ResponseCallback callback, float delay, int timeOut) {
  NetworkManager* network = NetworkManager::instance;
  GameDataManager* data = GameDataManager::instance;
  if (!network || !data) {
    tl::Log::Error("VerifyAccount: no REST client or player data for ", endpoint);
    // No reply will come to hide the overlay a caller may have shown, so it is hidden here.
    HideLoading();
    return;
  }
  // The client sends the stored address as `email_id`; for the length of this call it is the one
  // being linked, and the record keeps what it had.
  std::string& stored = data->player_data()._emailId;
  const std::string kept = std::exchange(stored, LoginScreen::NormalisedEmail(email));
  network->GetApiData(endpoint, std::move(fields), std::move(callback), false, delay, false, timeOut, false);
  stored = kept;
}

// Asks for a first code or a repeat. Only the first shows the loading overlay; a resend leaves the
// OTP panel in view.
void VerifyAccount::RequestOtp(bool reSend) {
  NetworkManager::FormFields fields{{"t_c", "true"}};
  if (reSend) {
    fields["resend_otp"] = "Y";
    Log("otp", "resend_otp");
  } else {
    ShowLoading(true);
  }
  if (NetworkManager* network = NetworkManager::instance) {
    tl::Ref<VerifyAccount> self(this);
    // A retry passes the same `reSend`, so a repeated resend is still counted as one by the reply
    // handler.
    network->RegisterTimeOutErrorCallbacks(
        [self, reSend] {
          if (self) self->RequestOtp(reSend);
        },
        [] { HideLoading(); });
  }
  tl::Ref<VerifyAccount> self(this);
  PostForAddress(
      "guest_otp", std::move(fields),
      [self, reSend](const ResponseData& response) {
        if (self) self->OnOtpRequestReply(response, reSend);
      },
      kOtpRequestDelay, kOtpRequestTimeOut);
}

void VerifyAccount::OnOtpRequestReply(const ResponseData& response, bool reSend) {
  HideLoading();
  const nlohmann::json& reply = response.jObject;
  if (!Succeeded(response)) {
    // The info line gives way to the refusal; ClearInvalidOtpMsg brings it back.
    SetActive(_infoEmailTxt, false);
    // Written to both panels, because a first request is answered on the e-mail panel and a resend
    // on the OTP panel.
    SetText(_InvalidEmailTxt, ReplyText(reply, "msg"));
    SetText(_InvalidOTPTxt, ReplyText(reply, "msg"));
    ScheduleClearInvalidOtpMsg();
    return;
  }
  if (reSend) {
    // The refusal labels also carry this success message, so rich text turns it grey to tell it
    // from an error.
    const std::string grey = "<color=#B2B2B2FF> " + ReplyText(reply, "msg") + " </color>";
    SetText(_InvalidEmailTxt, grey);
    SetText(_InvalidOTPTxt, grey);
    SetInteractable(otpResendBtn, false);
    // Resends are counted down here, while a first request takes the number from the server: with
    // `otp_retry` 2, one successful resend leaves 1, and a second leaves 0, which hides the
    // button.
    --resendRetryCount;
    ScheduleClearInvalidOtpMsg();
  } else {
    Log("email", "success");
    SetActive(emailPopUp, false);
    SetActive(otpPopUp, true);
    if (tl::InputField* field = _otp_Inputfield.Get()) field->SetInteractable(true);
    SetText(otpSendToTxt, kOtpSentTo + LoginScreen::NormalisedEmail(email));
    // A missing or malformed count gives 0, which means no resends.
    resendRetryCount = ReplyInt(reply, "otp_retry", 0);
  }
  loginOrRegister = ReplyText(reply, "login");
  resendEnableTimer = ReplyInt(reply, "otp_expiry", 0);
  // Has to come last, as it reads both the retry count and the wait set above.
  StartResendCountdown();
}

void VerifyAccount::StartResendCountdown() {
  EventTimer* timer = EventTimer::instance;
  // Drops the countdown already registered under this key before a new one can start.
  if (timer) timer->RemoveEvent(ResendKey());
  SetActive(otpResendBtn, resendRetryCount > 0);
  // With no resends left there is nothing to wait for, so the button stays hidden and no timer is
  // registered.
  if (resendRetryCount <= 0) {
    isOtpTimerCountGng = false;
    return;
  }
  if (!timer) {
    tl::Log::Error("VerifyAccount: no event timer for the resend wait");
    return;
  }
  isOtpTimerCountGng = true;
  tl::Ref<VerifyAccount> self(this);
  // One second is added to the server's value: `otp_expiry` 30 registers 31 seconds. The callbacks
  // hold a Ref because the timer can outlive the screen.
  timer->RegisterForTimer(
      ResendKey(), static_cast<float>(resendEnableTimer + 1),
      [self](int seconds) {
        if (self) SetText(self->_otpScreen_ResendTimerText, std::to_string(seconds) + "s");
      },
      [self] {
        if (!self) return;
        self->isOtpTimerCountGng = false;
        SetText(self->_otpScreen_ResendTimerText, "");
        // The wait is over: the button opens and messages still on show are cleared.
        SetInteractable(self->otpResendBtn, true);
        SetText(self->_InvalidEmailTxt, "");
        SetText(self->_InvalidOTPTxt, "");
      });
}

// Removes the event only if this screen started it, since the key may be in use by another.
// Calling it twice does no harm, because the flag is already down the second time.
void VerifyAccount::StopResendCountdown() {
  if (isOtpTimerCountGng && EventTimer::instance) EventTimer::instance->RemoveEvent(ResendKey());
  isOtpTimerCountGng = false;
  SetText(_otpScreen_ResendTimerText, "");
}

void VerifyAccount::ClearInvalidOtpMsg() {
  SetText(_InvalidOTPTxt, "");
  SetText(_InvalidEmailTxt, "");
  SetActive(_infoEmailTxt, true);
}

void VerifyAccount::ScheduleClearInvalidOtpMsg() {
  // No routine is started on an inactive object; the text then stays until something else clears
  // it, such as the next Show.
  if (!gameObject()->activeInHierarchy()) return;
  // Restarts the wait so that the newest message gets its full time: messages at 0 s and 3 s are
  // both gone at 7 s, not at 4 s.
  StopRoutine(clearRoutine_);
  clearRoutine_ = StartRoutine(ClearInvalidOtpMsgLater());
}

tl::Routine VerifyAccount::ClearInvalidOtpMsgLater() {
  co_await tl::WaitForSeconds(kMessageClearSeconds);
  ClearInvalidOtpMsg();
}

// ---------------------------------------------------------------------------------------------
// Verifying the code.

void VerifyAccount::OnClickOtpSubmitBtn() {
  Log("otp", "submit");
  ShowLoading(true);
  if (NetworkManager* network = NetworkManager::instance) {
    tl::Ref<VerifyAccount> self(this);
    // The retry builds the request again, so it sends whatever code the field holds by then.
    network->RegisterTimeOutErrorCallbacks(
        [self] {
          if (self) self->OnClickOtpSubmitBtn();
        },
        [] { HideLoading(); });
  }
  // Without player data `aid` would be empty, but PostForAddress then logs, hides the overlay and
  // sends nothing.
  const GameDataManager* data = GameDataManager::instance;
  // Through the session, so that the server knows the guest asking by its token alone.
  NetworkManager::FormFields fields{{"otp", FieldText(_otp_Inputfield)},
                                    {"login", loginOrRegister},
                                    {"aid", data ? data->player_data()._orvaleId : std::string()}};
  tl::Ref<VerifyAccount> self(this);
  PostForAddress(
      "validate_otp", std::move(fields),
      [self](const ResponseData& response) {
        if (self) self->OnValidateReply(response);
      },
      kOtpRequestDelay, kOtpRequestTimeOut);
}

// A refusal keeps the OTP panel open with a timed message. On success `od_login` is looked at
// first, as it needs the player's consent; only without it does `loginOrRegister` choose between
// moving an existing account and registering a new one.
void VerifyAccount::OnValidateReply(const ResponseData& response) {
  HideLoading();
  const nlohmann::json& reply = response.jObject;
  if (!Succeeded(response)) {
    SetText(_InvalidOTPTxt, kInvalidOtpMsg);
    StartResendCountdown();
    ScheduleClearInvalidOtpMsg();
    return;
  }
  SetActive(otpPopUp, false);
  if (GameDataManager* data = GameDataManager::instance) data->player_data().guestUser = false;
  // These three are kept in members because the prompt answers later, after this reply is gone;
  // StoreAccount also takes the account id from `gid`.
  gid = ReplyText(reply, "aid");
  otherDeviceLogin = ReplyText(reply, "od_login");
  tokenTemp = ReplyText(reply, "token");
  // The code has been accepted, so no resend is needed on any of the paths below.
  StopResendCountdown();

  if (otherDeviceLogin == "Y") {
    PopupManager* popup = PopupManager::instance;
    if (!popup) {
      tl::Log::Error("VerifyAccount: no popup for the other-device prompt");
      // The player cannot be asked, so this counts as BACK and the account is not moved.
      StayGuest();
      return;
    }
    tl::Ref<VerifyAccount> self(this);
    popup->ShowPopup(
        ReplyText(reply, "msg"), "LOGIN INFO", "CONTINUE", "BACK", false,
        [self] {
          if (!self) return;
          // Stored first, because the switch request passes no fields of its own and depends on
          // the account already being in the record.
          self->StoreAccount(self->tokenTemp);
          self->UpdateOtherDeviceLogin();
        },
        [self] {
          if (self) self->StayGuest();
        },
        nullptr, false);
    return;
  }
  if (loginOrRegister == "Y") {
    // The existing account's token is a single-use grant to move it to this device.
    StoreAccount(tokenTemp);
    UpdateOtherDeviceLogin();
  } else if (loginOrRegister == "N") {
    StoreAccount(tokenTemp);
    // Calls the base directly: this class's DeviceBack would log "email_back", though the player
    // has finished rather than backed out.
    Screen_Base_Anim::DeviceBack();
  } else {
    Screen_Base_Anim::DeviceBack();
  }
}

// Writes address, token and id together. `gid` must already be set from the `validate_otp` reply.
void VerifyAccount::StoreAccount(const std::string& token) {
  if (GameDataManager* data = GameDataManager::instance) {
    data->UpdatePlayerDetails(LoginScreen::NormalisedEmail(email), token, gid);
  }
}

void VerifyAccount::StayGuest() {
  // Takes back the change OnValidateReply made before the prompt. The token has not been stored by
  // then, so the record keeps the guest's own.
  if (GameDataManager* data = GameDataManager::instance) data->player_data().guestUser = true;
  SetActive(emailPopUp, true);
  SetActive(otpPopUp, false);
  if (tl::InputField* field = _otp_Inputfield.Get()) field->SetText("");
  // Sets the submit button again from the address still in its field, so the player can ask for
  // another code without retyping.
  ApplyEmailRule(FieldText(_emailIDScreen_EmailInput));
}

void VerifyAccount::UpdateOtherDeviceLogin() {
  NetworkManager* network = NetworkManager::instance;
  if (!network) {
    tl::Log::Error("VerifyAccount: no REST client for the device switch");
    return;
  }
  ShowLoading(false);
  tl::Ref<VerifyAccount> self(this);
  network->GetApiData(
      "update_otherdevicelogin", {},
      [self](const ResponseData& response) {
        // Done before the Ref is tested, so the overlay goes away even if the screen has.
        HideLoading();
        if (!self) return;
        self->Log("otp", "success");
        // Whatever the answer: an empty token takes the session flow back to the login screen.
        self->tokenTemp = ReplyText(response.jObject, "token");
        // Replaces the single-use grant with the token from this reply, and must come before
        // RelaunchAPI so that the restarted session finds it.
        self->StoreAccount(self->tokenTemp);
        if (ScreensManager* navigator = ScreensManager::instance) navigator->RelaunchAPI(false);
        if (GameManager* hub = GameManager::instance) {
          // The selected character may be unset or of another type; the cast then gives null and
          // nothing is cleared.
          if (auto* lobbyCharacter = dynamic_cast<CharcMakerNAnim*>(hub->selectedCharcMakerNAnim.Get())) {
            lobbyCharacter->clearData();
          }
        }
      },
      false, kSwitchRequestDelay, false, kSwitchRequestTimeOut, false);
}

// ---------------------------------------------------------------------------------------------
// Other handlers.

void VerifyAccount::OnclickOtpCloseBtnClick() {
  // Goes back one panel. Only the code is cleared: the address stays in its field and the resend
  // countdown runs on.
  Log("back", "otp_back");
  SetActive(otpPopUp, false);
  SetActive(emailPopUp, true);
  if (tl::InputField* field = _otp_Inputfield.Get()) field->SetText("");
}

void VerifyAccount::OnTermsAndConditionBtnClick() {
  const GameManager* hub = GameManager::instance;
  // A missing GameManager and a failed open end in the same warning; the short circuit keeps a
  // null hub from being read.
  if (!hub || !tl::AppHost::Current().OpenUrl(hub->Privacy_Url)) {
    tl::Log::Warn("VerifyAccount: the terms address could not be opened");
  }
}

void VerifyAccount::DeviceBack() {
  Log("back", "email_back");
  // Empties the form before leaving, which also takes back the consent to the terms.
  if (tl::InputField* field = _emailIDScreen_EmailInput.Get()) field->SetText("");
  if (tl::Toggle* t = terms_conditionsToggle.Get()) t->SetIsOn(false);
  Screen_Base_Anim::DeviceBack();
}

// Files each step under the one event name, told apart by the parameter and value; without a
// GameManager nothing is logged.
void VerifyAccount::Log(const std::string& param, const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent(kAnalyticsEvent, param, value);
}
