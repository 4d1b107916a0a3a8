/*
 * Takes the player from the start panel to a session, either by an e-mail address confirmed with a
 * one-time password or as a guest. Button handlers slide panels and send requests; reply handlers
 * show a refusal or move on, through the nickname step where it is asked for, to
 * ProceedAfterLogin. loginIndex holds the current step and decides what the back key does, while
 * allowBackBtn blocks that key during some slides. isRegister selects the endpoint, panel and
 * event name of the e-mail path. Request callbacks hold a Ref to the screen, since a reply can
 * arrive after it is gone.
 */
#include "game/lobby/login_screen.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

#include "engine/platform/app_host.hpp"
#include "engine/platform/log.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/aspect_ratio_fitter.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/common/timer_event_type.hpp"
#include "game/frame/event_timer.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/login_session_flow.hpp"
#include "game/net/device_secret.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/screens/cross_fade_loading.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(LoginScreen);

namespace {

constexpr const char* kInvalidEmailMsg = "Invalid Email";
constexpr const char* kOtpSentTo = "OTP sent to : ";
constexpr const char* kShortNicknameMsg = "Your name needs at least 3 letters.";
constexpr float kOtpRequestDelay = 1.2f;  // s, the REST client's delay argument
constexpr float kGuestRequestDelay = 0.1f;
constexpr float kTakeoverRequestDelay = 0.1f;
constexpr float kNicknameRequestDelay = 1.2f;
// Preference keys of an older login that nothing reads any more; removed at each login.
constexpr const char* kStaleLoginKeys[] = {"VU", "UEMA"};

void SetText(const tl::Ref<tl::Text>& label, const std::string& value) {
  if (tl::Text* t = label.Get()) t->text = value;
}

template <class T>
void SetActive(const tl::Ref<T>& target, bool active) {
  // Takes a Ref to an object or to one of its components. The compile-time branch keeps
  // gameObject() from being called on a GameObject, and a component's whole object is switched.
  if (T* t = target.Get()) {
    if constexpr (std::is_same_v<T, tl::GameObject>) {
      t->SetActive(active);
    } else {
      t->gameObject()->SetActive(active);
    }
  }
}

void SetInteractable(const tl::Ref<CustomButton>& button, bool flag) {
  if (CustomButton* b = button.Get()) b->SetInteractable(flag);
}

void ClearField(const tl::Ref<tl::InputField>& field) {
  if (tl::InputField* f = field.Get()) f->SetText("");
}

// A missing field reads as empty text, which the address, password and nickname rules refuse.
std::string FieldText(const tl::Ref<tl::InputField>& field) {
  tl::InputField* f = field.Get();
  return f ? f->text() : std::string();
}

/// Characters (code points) of UTF-8 text.
std::size_t CharCount(const std::string& text) {
  // Continuation bytes in UTF-8 have the form 10xxxxxx, so counting the other bytes counts code
  // points: "é" is C3 A9, only C3 is counted, and the result is 1 and not 2.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // For "  Bob " the first kept position is 2 and the last is 4, so 4 - 2 + 1 = 3 characters
  // remain. Blank text has already returned, so both positions exist here.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Lower(std::string text) {
  // The cast to unsigned char is required: bytes from 0x80 up are negative where char is signed,
  // and tolower is undefined for negative values other than EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A missing key, a value that is not a string and a reply that is not an object all give "", so
// callers cannot tell them apart and treat each as no text.
std::string TextOf(const nlohmann::json& reply, const char* key) {
  auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Accepts a number or a number sent as text. std::stoi reads the leading digits, so "30" and "30s"
// both give 30, while "abc" or a value too large for int throws and gives 0, the same as a missing
// key.
int IntOf(const nlohmann::json& reply, const char* key) {
  auto it = reply.find(key);
  if (it == reply.end()) return 0;
  if (it->is_number()) return CheckedNumber<int>(*it).value_or(0);
  if (it->is_string()) {
    try {
      return std::stoi(it->get<std::string>());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

/// `response_code`: 1 is done; anything else (missing, malformed) is a refusal.
int CodeOf(const ResponseData& response) { return IntOf(response.jObject, "response_code"); }

/// Whether the reply has the key `cs_name_screen` with the value "Y", both without regard to case.
bool AsksForNicknameNoCase(const nlohmann::json& reply) {
  if (!reply.is_object()) return false;
  for (const auto& [key, value] : reply.items()) {
    // A lookup by key would be case-sensitive, so the pairs are walked and each key is lowered:
    // "CS_Name_Screen" with "y" counts as a yes.
    if (Lower(key) == "cs_name_screen" && value.is_string() && Lower(value.get<std::string>()) == "y") return true;
  }
  return false;
}

ScreensManager* Navigator() { return ScreensManager::instance; }

void ShowLoading(bool mini) {
  if (ScreensManager* n = Navigator()) n->ShowLoading(mini, "");
}

void HideLoading() {
  if (ScreensManager* n = Navigator()) n->HideLoading();
}

}  // namespace

void LoginScreen::Describe(tl::FieldSet<LoginScreen>& f) {
  DescribeScreen(f);
  // The member belongs to a base class, so its pointer has the base's type. The cast turns it into
  // a pointer to a member of LoginScreen, to agree with this field set.
  f.Field("show3DObjects", static_cast<bool LoginScreen::*>(&Screen_Base_Anim::show3DObjects))
      .Ref("startingScreen_popUp", &LoginScreen::startingScreen_popUp)
      .Ref("createWallet_popUp", &LoginScreen::createWallet_popUp)
      .Ref("connectWallet_popUp", &LoginScreen::connectWallet_popUp)
      .Ref("guest_popUp", &LoginScreen::guest_popUp)
      .Ref("otp_inputScreen", &LoginScreen::otp_inputScreen)
      .Ref("_registerScreen_EmailInput", &LoginScreen::_registerScreen_EmailInput)
      .Ref("_emailIDScreen_EmailInput", &LoginScreen::_emailIDScreen_EmailInput)
      .Ref("_userNameScreen_NameInput", &LoginScreen::_userNameScreen_NameInput)
      .Ref("_otpScreen_OTPInput", &LoginScreen::_otpScreen_OTPInput)
      .Ref("terms_conditionsToggle", &LoginScreen::terms_conditionsToggle)
      .Ref("ageSelectionSlider", &LoginScreen::ageSelectionSlider)
      .Ref("ageTxt", &LoginScreen::ageTxt)
      .Ref("_InvalidEmailTxt", &LoginScreen::_InvalidEmailTxt)
      .Ref("_email_infoTxt", &LoginScreen::_email_infoTxt)
      .Ref("_InvalidEmailTxt_registration", &LoginScreen::_InvalidEmailTxt_registration)
      .Ref("_registration_email_infoTxt", &LoginScreen::_registration_email_infoTxt)
      .Ref("_userNameWarningTxt", &LoginScreen::_userNameWarningTxt)
      .Ref("_invalidOTP", &LoginScreen::_invalidOTP)
      .Ref("_otpScreen_ResendTimerText", &LoginScreen::_otpScreen_ResendTimerText)
      .Ref("otpSendToTxt", &LoginScreen::otpSendToTxt)
      .Ref("loginSubmitBtnHold", &LoginScreen::loginSubmitBtnHold)
      .Ref("registration_SubmitBtnHold", &LoginScreen::registration_SubmitBtnHold)
      .Ref("_OTPSubmitBtnHold", &LoginScreen::_OTPSubmitBtnHold)
      .Ref("_UserNameSubmitBtnHold", &LoginScreen::_UserNameSubmitBtnHold)
      .Ref("_otpScreen_ResendButton", &LoginScreen::_otpScreen_ResendButton)
      .Ref("nicknameBackBtn", &LoginScreen::nicknameBackBtn)
      .Ref("nicknameSubmitBtn", &LoginScreen::nicknameSubmitBtn)
      .Ref("registerBtn", &LoginScreen::registerBtn)
      .Ref("loginBtn", &LoginScreen::loginBtn)
      .Ref("guestBtn", &LoginScreen::guestBtn)
      .Ref("registerCloseBtn", &LoginScreen::registerCloseBtn)
      .Ref("loginCloseBtn", &LoginScreen::loginCloseBtn)
      .Ref("otpBackBtn", &LoginScreen::otpBackBtn)
      .Ref("termsLinkBtn", &LoginScreen::termsLinkBtn)
      .Ref("sceneChangeFadeOut", &LoginScreen::sceneChangeFadeOut)
      .Ref("aspectRatio", &LoginScreen::aspectRatio)
      .Ref("sleepingParObj", &LoginScreen::sleepingParObj);
}

bool LoginScreen::IsValidEmail(const std::string& text) {
  // Static, so the pattern is compiled once. The whole text must match, so a space before or after
  // the address fails. The domain is one label followed by one or more dotted suffixes of two or
  // three characters: .co.uk fits, .info does not.
  static const std::regex pattern(R"(^([\w\.+\-]+)@([\w\-]+)((\.(\w){2,3})+)$)");
  return std::regex_match(text, pattern);
}

// Used wherever the address is sent, stored or shown; the member email itself keeps the form that
// was typed.
std::string LoginScreen::NormalisedEmail(const std::string& text) { return Lower(Trim(text)); }

// ---------------------------------------------------------------------------------------------
// Lifecycle.

void LoginScreen::Awake() {
  allowBackBtn = true;
  AttachListeners();
  Screen_Base_Anim::Awake();
}

void LoginScreen::OnDestroy() {
  // The countdown lives in the shared EventTimer under a key and not in this screen, so a running
  // one has to be taken out when the screen goes.
  if (isOtpTimerCountGng && EventTimer::instance) {
    EventTimer::instance->RemoveEvent(TimerKey(TimerEventType::OTP_ResendEnable));
  }
  Screen_Base_Anim::OnDestroy();
}

void LoginScreen::AttachListeners() {
  if (tl::Toggle* t = terms_conditionsToggle.Get()) {
    termsSub_ = t->onValueChanged.Subscribe([this](bool on) { OnTermsChanged(on); });
  }
  if (tl::InputField* f = _registerScreen_EmailInput.Get()) {
    registerEmailSub_ = f->onValueChanged.Subscribe([this](const std::string& s) { OnRegisterEmailChanged(s); });
  }
  if (tl::InputField* f = _emailIDScreen_EmailInput.Get()) {
    loginEmailSub_ = f->onValueChanged.Subscribe([this](const std::string& s) { OnLoginEmailChanged(s); });
  }
  if (tl::InputField* f = _otpScreen_OTPInput.Get()) {
    otpSub_ = f->onValueChanged.Subscribe([this](const std::string& s) { OnOtpChanged(s); });
  }
  if (tl::Slider* s = ageSelectionSlider.Get()) {
    ageSub_ = s->onValueChanged.Subscribe([this](float v) { OnAgeChanged(v); });
  }
  if (tl::InputField* f = _userNameScreen_NameInput.Get()) {
    nameSub_ = f->onValueChanged.Subscribe([this](const std::string& s) { OnNameChanged(s); });
    // A space typed right after another one is refused once the name has two characters.
    // Text is only ever added at the end, so the character before the new one is the last.
    f->onValidateInput = [](const std::string& text, int, char32_t added) -> char32_t {
      // Returning 0 rejects the character. After "Al " another space gives 0, while the first
      // space after "Al" passes. The length is tested first, so back() is not called on empty
      // text.
      return added == U' ' && CharCount(text) >= 2 && text.back() == ' ' ? 0 : added;
    };
  }

  // Takes a plain pointer so that both a Ref and a button just looked up can be passed. A null
  // button is skipped, which lets a layout leave controls out.
  auto listen = [this](CustomButton* button, void (LoginScreen::*handler)()) {
    if (button) clickSubs_.push_back(button->onClick.Subscribe([this, handler] { (this->*handler)(); }));
  };
  listen(registerBtn, &LoginScreen::OnRegisterBtnClick);
  listen(loginBtn, &LoginScreen::OnLoginBtnClick);
  listen(guestBtn, &LoginScreen::OnGuestBtnClick);
  listen(registration_SubmitBtnHold, &LoginScreen::OnRegisterSubmitBtnClick);
  listen(loginSubmitBtnHold, &LoginScreen::OnLoginSubmitBtnClick);
  listen(_OTPSubmitBtnHold, &LoginScreen::OnClick_OTPSubmit);
  listen(otpBackBtn, &LoginScreen::OnOtpBackButtonClick);
  listen(registerCloseBtn, &LoginScreen::OnRegisterCloseBtnClick);
  listen(loginCloseBtn, &LoginScreen::OnLoginCloseBtnClick);
  listen(_UserNameSubmitBtnHold, &LoginScreen::OnClick_GuestUserNameAndReferralSubmitButton);
  listen(termsLinkBtn, &LoginScreen::OnTermsAndConditionBtnClick);
  if (tl::RectTransform* back = nicknameBackBtn.Get()) {
    // The back button is held by its RectTransform, so the button component is looked up on the
    // same object.
    listen(back->gameObject()->GetComponent<CustomButton>(), &LoginScreen::OnGuestCloseBtnClick);
  }
  // Resending needs an argument, which the handlers taken by listen do not have, so this button is
  // subscribed by hand.
  if (CustomButton* resend = _otpScreen_ResendButton.Get()) {
    clickSubs_.push_back(resend->onClick.Subscribe([this] { RequestOTP(true); }));
  }
}

void LoginScreen::OnReceiveMessage(const ScreenMessage& params) {
  if (params.empty()) return;
  // The pointer form of any_cast gives null for another type instead of throwing, so a first
  // parameter that is not a bool leaves the flag unchanged. Show reads the flag, so the message
  // has to arrive before it.
  if (const bool* flag = std::any_cast<bool>(&params[0])) showNicknameScreen = *flag;
}

void LoginScreen::Show() {
  Screen_Base_Anim::Show();
  if (tl::AspectRatioFitter* fitter = aspectRatio.Get()) {
    fitter->aspectMode = tl::AspectRatioFitter::AspectMode::EnvelopeParent;
    const GameManager* hub = GameManager::instance;
    // A hub scale below 1 selects the ratio 2; a scale of 1 or more, or no hub, gives 1.
    fitter->aspectRatio = hub && hub->aspectScaleable < 1.f ? 2.f : 1.f;
  }
  ResetData();
  // FadeBackdrop starts from the present alpha, so the image is made opaque first; otherwise a
  // backdrop left clear would have nothing to fade.
  if (tl::UiImage* fade = sceneChangeFadeOut.Get()) fade->color.a = 1.f;
  FadeBackdrop(0.f);
  if (showNicknameScreen) {
    // The request for the nickname step holds for one showing: the next Show starts at the buttons
    // unless a new message sets the flag again.
    showNicknameScreen = false;
    NickNameScreen();
    SlidePanel(startingScreen_popUp, kStartPanelHiddenY, true, nullptr);
  } else {
    ShowInititalButtonScreen();
  }
  // The submit button is set from the field's text directly, so its state does not depend on
  // whether clearing the field raised a change event.
  SetInteractable(_UserNameSubmitBtnHold, CharCount(FieldText(_userNameScreen_NameInput)) >= kMinNicknameLength);
}

void LoginScreen::ResetData() {
  ClearField(_registerScreen_EmailInput);
  ClearField(_emailIDScreen_EmailInput);
  ClearField(_userNameScreen_NameInput);
  if (tl::Toggle* t = terms_conditionsToggle.Get()) t->SetIsOn(false);
  isterms_condition = false;
  if (tl::Slider* s = ageSelectionSlider.Get()) s->SetValue(static_cast<float>(kDefaultAge));
  // Called directly so that the label is right whatever the slider reports, and without a slider
  // too. The label matters beyond display, because the nickname request sends its text as the age.
  OnAgeChanged(static_cast<float>(kDefaultAge));
}

void LoginScreen::ShowInititalButtonScreen() {
  // Step 0 is the start panel, where the back key asks whether to quit.
  loginIndex = 0;
  SetActive(startingScreen_popUp, true);
  SlidePanel(startingScreen_popUp, kStartPanelShownY, true, nullptr);
  SetActive(createWallet_popUp, false);
  SetActive(connectWallet_popUp, false);
  SetActive(guest_popUp, false);
  SetActive(otp_inputScreen, false);
  SetActive(sleepingParObj, true);
}

// ---------------------------------------------------------------------------------------------
// Input rules.

void LoginScreen::ApplyRegisterRule(const std::string& text) {
  // Run by both the address field and the terms toggle, so the button is right whichever changes
  // last. A valid address is stored even while the terms are off, so ticking them later needs no
  // further typing.
  const bool valid = !text.empty() && IsValidEmail(text);
  SetInteractable(registration_SubmitBtnHold, valid && isterms_condition);
  if (valid) email = text;
}

void LoginScreen::OnTermsChanged(bool isOn) {
  isterms_condition = isOn;
  ApplyRegisterRule(FieldText(_registerScreen_EmailInput));
}

void LoginScreen::OnRegisterEmailChanged(const std::string& text) {
  SetText(_InvalidEmailTxt_registration, "");
  ApplyRegisterRule(text);
}

void LoginScreen::OnLoginEmailChanged(const std::string& text) {
  SetText(_InvalidEmailTxt, "");
  const bool valid = !text.empty() && IsValidEmail(text);
  SetInteractable(loginSubmitBtnHold, valid);
  if (valid) email = text;
}

void LoginScreen::OnOtpChanged(const std::string& text) {
  const tl::InputField* field = _otpScreen_OTPInput.Get();
  // The password is complete when it is as long as the field's own limit: a limit of 6 needs 6
  // characters. Without a field the limit is 0, and the test for empty text then keeps the button
  // off for an empty password.
  const int limit = field ? field->characterLimit : 0;
  SetInteractable(_OTPSubmitBtnHold, !text.empty() && static_cast<int>(CharCount(text)) == limit);
}

void LoginScreen::OnAgeChanged(float value) {
  // The slider's value is rounded to the nearest whole year, so 17.6 shows as 18. The top age gets
  // a plus sign, which also goes to the server with the label's text.
  const int age = static_cast<int>(std::lround(value));
  SetText(ageTxt, std::to_string(age) + (age == kTopAge ? "+" : ""));
}

void LoginScreen::OnNameChanged(const std::string& text) {
  // Comes before the length test, which reads the field again, because `text` still holds a space
  // that has just been removed.
  RemoveSpaces(text);
  SetText(_userNameWarningTxt, "");
  SetInteractable(_UserNameSubmitBtnHold, CharCount(FieldText(_userNameScreen_NameInput)) >= kMinNicknameLength);
}

void LoginScreen::RemoveSpaces(const std::string& text) {
  // Acts on a single typed space, which becomes "", so a name cannot be started with one; from two
  // characters on, spaces may stay. The text is set without notifying, or the change would call
  // OnNameChanged again from inside itself.
  if (CharCount(text) >= 2 || text.find(' ') == std::string::npos) return;
  std::string kept = text;
  std::erase(kept, ' ');
  if (tl::InputField* f = _userNameScreen_NameInput.Get()) f->SetTextWithoutNotify(kept);
}

// ---------------------------------------------------------------------------------------------
// E-mail panels.

std::string LoginScreen::WalletEvent() const { return isRegister ? "create_wallet" : "connect_wallet"; }

void LoginScreen::OnRegisterBtnClick() { OpenEmailPanel(true); }

void LoginScreen::OnLoginBtnClick() { OpenEmailPanel(false); }

void LoginScreen::OpenEmailPanel(bool registerPath) {
  Log("registration_screen", registerPath ? "createwallet" : "connectwallet", "clicked");
  SetActive(sleepingParObj, false);
  // Starts disabled; the panel's own input rule enables it once a valid address is entered.
  SetInteractable(registerPath ? registration_SubmitBtnHold : loginSubmitBtnHold, false);
  loginIndex = registerPath ? 1 : 2;
  // Back stays blocked until the start panel has slid out, when the callback below switches that
  // panel off and lifts the block.
  allowBackBtn = false;
  FadeBackdrop(1.f);
  RunCrossFade();
  tl::Ref<LoginScreen> self(this);
  tl::Ref<tl::RectTransform> start = startingScreen_popUp;
  SlidePanel(startingScreen_popUp, kStartPanelHiddenY, true, [self, start] {
    if (!self) return;
    SetActive(start, false);
    self->allowBackBtn = true;
  });
  const tl::Ref<tl::RectTransform>& panel = registerPath ? createWallet_popUp : connectWallet_popUp;
  SetActive(panel, true);
  SlidePanel(panel, 0.f, true, nullptr);
  // The other e-mail panel and the guest panel go at once, without a slide, so that one panel is
  // left beside the start panel on its way out.
  SetActive(registerPath ? connectWallet_popUp : createWallet_popUp, false);
  SetActive(guest_popUp, false);
  SetText(registerPath ? _InvalidEmailTxt_registration : _InvalidEmailTxt, "");
}

void LoginScreen::OnRegisterCloseBtnClick() { CloseEmailPanel(true); }

void LoginScreen::OnLoginCloseBtnClick() { CloseEmailPanel(false); }

void LoginScreen::CloseEmailPanel(bool registerPath) {
  SetActive(sleepingParObj, true);
  // Opening a panel does not set isRegister, only submitting or closing does. It has to be right
  // before the log call, since WalletEvent reads it to choose the event name.
  isRegister = registerPath;
  Log(WalletEvent(), "back", "email_back");
  allowBackBtn = false;
  loginIndex = 0;
  FadeBackdrop(0.f);
  // The start panel was switched off when its slide out ended, so it is made active before it
  // slides back in.
  SetActive(startingScreen_popUp, true);
  SlidePanel(startingScreen_popUp, kStartPanelShownY, true, nullptr);
  tl::Ref<LoginScreen> self(this);
  const tl::Ref<tl::RectTransform>& panel = registerPath ? createWallet_popUp : connectWallet_popUp;
  tl::Ref<tl::RectTransform> closing = panel;
  SlidePanel(panel, kEmailPanelHiddenY, true, [self, closing] {
    if (!self) return;
    SetActive(closing, false);
    self->allowBackBtn = true;
  });
  SetActive(registerPath ? connectWallet_popUp : createWallet_popUp, false);
  SetActive(guest_popUp, false);
  SetActive(otp_inputScreen, false);
  ClearField(registerPath ? _registerScreen_EmailInput : _emailIDScreen_EmailInput);
  if (registerPath) {
    if (tl::Toggle* t = terms_conditionsToggle.Get()) t->SetIsOn(false);
  }
}

// ---------------------------------------------------------------------------------------------
// The one-time password.

void LoginScreen::OnRegisterSubmitBtnClick() { SubmitEmail(true); }

void LoginScreen::OnLoginSubmitBtnClick() { SubmitEmail(false); }

void LoginScreen::SubmitEmail(bool registerPath) {
  isRegister = registerPath;
  Log(WalletEvent(), "email", "submit");
  loginIndex = 4;
  RunCrossFade();
  // Tests the address stored by the input rules, not the field's text, so a submit made before a
  // valid address was stored ends here with a message and sends nothing.
  if (!IsValidEmail(email)) {
    SetText(registerPath ? _InvalidEmailTxt_registration : _InvalidEmailTxt, kInvalidEmailMsg);
    return;
  }
  // Off until OnOtpChanged finds a password of full length.
  SetInteractable(_OTPSubmitBtnHold, false);
  RequestOTP(false);
}

void LoginScreen::RequestOTP(bool resend) {
  NetworkManager* network = NetworkManager::instance;
  if (!network) {
    tl::Log::Error("LoginScreen: no REST client for the one-time password");
    return;
  }
  // Copied now so that the reply is handled for the path that sent the request, even if isRegister
  // changes while it is on its way.
  const bool registerPath = isRegister;
  NetworkManager::FormFields fields;
  fields["email_id"] = NormalisedEmail(email);
  if (resend) {
    fields["resend_otp"] = "Y";
    Log(WalletEvent(), "otp", "resend_otp");
  }
  // The register button works only while the terms are ticked, so the consent is sent as a fixed
  // value; the login path sends none.
  if (registerPath) fields["t_c"] = "true";
  ShowLoading(true);
  tl::Ref<LoginScreen> self(this);
  // The callback given for a time-out runs this method again with the same resend flag, so a
  // repeated resend stays a resend; the fields are built anew from email.
  network->RegisterTimeOutErrorCallbacks(
      [self, resend] {
        if (self) self->RequestOTP(resend);
      },
      nullptr);
  network->GetApiData_BeforeLogin(
      registerPath ? "register_user" : "login_user", std::move(fields),
      [self, registerPath, resend](const ResponseData& response) {
        if (self) self->OnOtpRequestReply(response, registerPath, resend);
      },
      kOtpRequestDelay, kOtpRequestTimeOut);
}

// Code 1 opens the password panel or, for a resend, confirms it in grey text, and both then
// restart the wait. On any other code the register path shows the server's text in place; the
// login path does the same, except that code 2 opens a popup.
void LoginScreen::OnOtpRequestReply(const ResponseData& response, bool registerPath, bool resend) {
  HideLoading();
  const nlohmann::json& reply = response.jObject;
  const std::string msg = TextOf(reply, "msg");
  if (CodeOf(response) == 1) {
    if (!resend) {
      Log(WalletEvent(), "email", "success");
      SetActive(registerPath ? createWallet_popUp : connectWallet_popUp, false);
      Show_OTPVerificationScreen();
      // Has to follow Show_OTPVerificationScreen, which resets the count to 0; stored earlier, the
      // server's number would be lost and the resend button hidden.
      resendRetryCount = IntOf(reply, "otp_retry");
    } else {
      const std::string grey = "<color=#B2B2B2FF> " + msg + " </color>";
      if (registerPath) {
        SetText(_InvalidEmailTxt_registration, grey);
        SetText(_invalidOTP, grey);
      } else {
        SetActive(_email_infoTxt, false);
        SetText(_InvalidEmailTxt, grey);
      }
      SetInteractable(_otpScreen_ResendButton, false);
      // The allowance is read from the first reply and counted down here. With otp_retry 3 the
      // count goes 2, 1, 0 over three resends, and at 0 CheckAndEnableOTPResendButton hides the
      // button.
      --resendRetryCount;
      ScheduleClearInvalidOtpMsg();
    }
    // Read from first and resend replies alike, so each password sent starts a wait of its own
    // length.
    resendEnableTimer = IntOf(reply, "otp_expiry");
    CheckAndEnableOTPResendButton();
    return;
  }
  if (registerPath) {
    SetActive(_registration_email_infoTxt, false);
    SetText(_InvalidEmailTxt_registration, msg);
    SetText(_invalidOTP, msg);
    ScheduleClearInvalidOtpMsg();
    return;
  }
  if (CodeOf(response) == 2) {
    if (PopupManager* popup = PopupManager::instance) {
      popup->ShowPopup(msg, "ALERT", "GOT IT", "", false, nullptr, nullptr, nullptr, true);
    }
    return;
  }
  // The hint gives way to the error text; ClearInvalidOtpMsg brings it back after the wait.
  SetActive(_email_infoTxt, false);
  SetText(_InvalidEmailTxt, msg);
  // Stays off until the address is edited, which runs the login rule again, so the refused address
  // is not sent a second time by a repeated press.
  SetInteractable(loginSubmitBtnHold, false);
  ScheduleClearInvalidOtpMsg();
}

void LoginScreen::Show_OTPVerificationScreen() {
  SetInteractable(_OTPSubmitBtnHold, false);
  SetActive(otp_inputScreen, true);
  ClearField(_otpScreen_OTPInput);
  SetText(_invalidOTP, "");
  SetText(_otpScreen_ResendTimerText, "");
  SetText(otpSendToTxt, kOtpSentTo + NormalisedEmail(email));
  SetActive(_otpScreen_ResendButton, true);
  // Visible but not usable during the wait; OnResendCountdownEnd enables it.
  SetInteractable(_otpScreen_ResendButton, false);
  // Both values are cleared for the new password and filled by the caller from the reply, so they
  // must be read after this method returns.
  resendEnableTimer = 0;
  resendRetryCount = 0;
  const GameManager* hub = GameManager::instance;
  // Without a hub the platform counts as Android, so the field is not activated.
  const PlatformTypeEnum platform = hub ? hub->PlatFormCode : PlatformTypeEnum::PLATFORM_ANDROID;
  // Phones open their keyboard when the player taps the field; elsewhere the field takes the keys.
  if (platform != PlatformTypeEnum::PLATFORM_ANDROID && platform != PlatformTypeEnum::PLATFORM_IOS) {
    if (tl::InputField* f = _otpScreen_OTPInput.Get()) f->ActivateInputField();
  }
}

void LoginScreen::CheckAndEnableOTPResendButton() {
  EventTimer* timer = EventTimer::instance;
  const std::string key = TimerKey(TimerEventType::OTP_ResendEnable);
  // An older countdown under this key is removed first, so its end cannot enable the button during
  // the new wait. This also happens when no resends are left.
  if (timer) timer->RemoveEvent(key);
  // With no resends left the button is hidden, not just disabled, and no countdown starts; a
  // password already sent can still be entered.
  if (resendRetryCount <= 0) {
    isOtpTimerCountGng = false;
    SetActive(_otpScreen_ResendButton, false);
    return;
  }
  isOtpTimerCountGng = true;
  if (!timer) {
    tl::Log::Error("LoginScreen: no event timer for the resend wait");
    return;
  }
  tl::Ref<LoginScreen> self(this);
  // One second is added to the server's value: an otp_expiry of 30 registers 31 s, so the button
  // comes on after the 30 s and not right at their end.
  timer->RegisterForTimer(
      key, static_cast<float>(resendEnableTimer + 1),
      [self](int seconds) {
        if (self) SetText(self->_otpScreen_ResendTimerText, std::to_string(seconds) + "s");
      },
      [self] {
        if (self) self->OnResendCountdownEnd();
      });
}

void LoginScreen::OnResendCountdownEnd() {
  // Cleared so that a password refused from now on can enable the resend button itself, as no
  // countdown is left to do it.
  isOtpTimerCountGng = false;
  SetText(_otpScreen_ResendTimerText, "");
  SetInteractable(_otpScreen_ResendButton, true);
  SetText(_invalidOTP, "");
  SetText(_InvalidEmailTxt, "");
}

// Clears the messages of both e-mail paths, since one wait serves them all, and shows again the
// hints that an error may have hidden.
void LoginScreen::ClearInvalidOtpMsg() {
  SetText(_invalidOTP, "");
  SetText(_InvalidEmailTxt, "");
  SetText(_InvalidEmailTxt_registration, "");
  SetActive(_email_infoTxt, true);
  SetActive(_registration_email_infoTxt, true);
}

void LoginScreen::ScheduleClearInvalidOtpMsg() {
  // The reply may come when the screen is no longer active, and the routine is started only on an
  // active object.
  if (gameObject()->activeInHierarchy()) StartRoutine(ClearInvalidOtpMsgLater());
}

tl::Routine LoginScreen::ClearInvalidOtpMsgLater() {
  co_await tl::WaitForSeconds(kMessageClearSeconds);
  ClearInvalidOtpMsg();
}

void LoginScreen::OnClick_OTPSubmit() {
  RunCrossFade();
  Log(WalletEvent(), "otp", "submit");
  const std::string otp = FieldText(_otpScreen_OTPInput);
  // A blank password ends here, before the resend button is switched off, so that button keeps its
  // state.
  if (Trim(otp).empty()) return;
  SetText(_otpScreen_ResendTimerText, "");
  // Off while the password is checked. After a refusal OnValidateOtpReply enables it again if
  // resends are left and no countdown is running.
  SetInteractable(_otpScreen_ResendButton, false);
  NetworkManager* network = NetworkManager::instance;
  if (!network) {
    tl::Log::Error("LoginScreen: no REST client for the one-time password");
    return;
  }
  NetworkManager::FormFields fields;
  fields["email_id"] = NormalisedEmail(email);
  fields["otp"] = otp;
  ShowLoading(true);
  tl::Ref<LoginScreen> self(this);
  // On a time-out the submit starts again from the field's text, so what is in the field at that
  // moment is sent.
  network->RegisterTimeOutErrorCallbacks(
      [self] {
        if (self) self->OnClick_OTPSubmit();
      },
      nullptr);
  network->GetApiData_BeforeLogin(
      "validate_otp", std::move(fields),
      [self](const ResponseData& response) {
        if (self) self->OnValidateOtpReply(response);
      },
      kOtpRequestDelay, kOtpRequestTimeOut);
}

void LoginScreen::OnValidateOtpReply(const ResponseData& response) {
  const nlohmann::json& reply = response.jObject;
  // An answer on the e-mail path ends guest mode whatever its code. The nickname panel and
  // OnNicknameReply read this flag to tell a guest from an account.
  if (GameDataManager* data = GameDataManager::instance) data->player_data().guestUser = false;
  if (auto tips = reply.find("game_tips"); tips != reply.end() && tips->is_array() && GameManager::instance) {
    std::vector<Gametip> read;
    for (const auto& item : *tips) {
      if (!item.is_object()) continue;
      try {
        read.push_back(item.get<Gametip>());
      } catch (const nlohmann::json::exception&) {
        // A malformed tip is left out; the others still show.
      }
    }
    // The list is built aside and moved in whole, so the old tips stay when the reply has no tips
    // array, and an empty array clears them. This happens before the code is tested, so a refusal
    // can bring tips too.
    GameManager::instance->gametips = std::move(read);
  }
  if (CodeOf(response) != 1) {
    HideLoading();
    ClearField(_otpScreen_OTPInput);
    SetText(_invalidOTP, TextOf(reply, "msg"));
    // While the countdown runs, its end enables the button, so it is enabled here only once that
    // has passed and resends are left.
    if (resendRetryCount > 0 && !isOtpTimerCountGng) SetInteractable(_otpScreen_ResendButton, true);
    return;
  }
  // The password was accepted, so the countdown is removed before it can touch the panel again.
  if (EventTimer* timer = EventTimer::instance) timer->RemoveEvent(TimerKey(TimerEventType::OTP_ResendEnable));
  isOtpTimerCountGng = false;
  // This answer needs the player's consent first: the login goes on only from the popup's
  // CONTINUE, and until then neither the session nor the nickname step is touched.
  if (TextOf(reply, "od_login") == "Y") {
    HideLoading();
    PopupManager* popup = PopupManager::instance;
    if (!popup) {
      tl::Log::Error("LoginScreen: no popup for the other-device prompt");
      return;
    }
    tl::Ref<LoginScreen> self(this);
    // The reply is a reference that need not outlive this handler, while the popup is answered
    // later, so the callback owns a copy.
    nlohmann::json kept = reply;
    popup->ShowPopup(
        TextOf(reply, "msg"), "LOGIN INFO", "CONTINUE", "BACK", false,
        [self, kept] {
          if (self) self->ContinueOnThisDevice(kept);
        },
        [] {
          if (ScreensManager* n = Navigator()) n->RelaunchAPI(true);
        },
        nullptr, false);
    return;
  }
  OnAfterLoginSuccess(reply);
}

void LoginScreen::ContinueOnThisDevice(nlohmann::json validateReply) {
  GameDataManager* data = GameDataManager::instance;
  NetworkManager* network = NetworkManager::instance;
  if (!data || !network) {
    tl::Log::Error("LoginScreen: no player data or REST client for the takeover");
    return;
  }
  const std::string address = NormalisedEmail(email);
  const std::string aid = TextOf(validateReply, "aid");
  // The takeover is authorised by the grant that validate_otp returned, sent as the session token.
  data->UpdatePlayerDetails(address, TextOf(validateReply, "token"), aid);
  ShowLoading(false);
  tl::Ref<LoginScreen> self(this);
  // Holds values and not the screen, so it also works once the screen is gone. It empties the
  // stored token but keeps the address and id, and serves both the time-out and a refused
  // takeover.
  auto dropGrant = [address, aid] {
    HideLoading();
    if (GameDataManager* d = GameDataManager::instance) d->UpdatePlayerDetails(address, "", aid);
  };
  network->RegisterTimeOutErrorCallbacks(
      [self, validateReply] {
        if (self) self->ContinueOnThisDevice(validateReply);
      },
      dropGrant);
  // Has to follow UpdatePlayerDetails above: this request goes out with the stored token, which at
  // this point is the grant.
  network->GetApiData(
      "update_otherdevicelogin", {},
      [self, validateReply, dropGrant](const ResponseData& response) mutable {
        if (!self) return;
        const std::string token = TextOf(response.jObject, "token");
        // Code 1 without a token counts as a refusal, since there would be no session to go on
        // with.
        if (CodeOf(response) != 1 || token.empty()) {
          // A refused takeover leaves no usable session: the grant is dropped and the player stays.
          dropGrant();
          if (PopupManager* popup = PopupManager::instance) {
            popup->ShowToast(TextOf(response.jObject, "msg"), "INFO", "GOT IT", "GOT IT", true, nullptr, nullptr, true);
          }
          return;
        }
        // Replaces the grant in the kept reply, so OnAfterLoginSuccess stores the new session
        // token and still finds the id and the nickname key of the validate_otp answer. The lambda
        // is mutable for this write.
        validateReply["token"] = token;
        self->OnAfterLoginSuccess(validateReply);
      },
      false, kTakeoverRequestDelay, false, kSessionRequestTimeOut, false);
}

void LoginScreen::OnAfterLoginSuccess(const nlohmann::json& reply) {
  if (GameDataManager* data = GameDataManager::instance) {
    // The session is stored before the next step starts, because the nickname request is a session
    // request and needs it.
    data->UpdatePlayerDetails(NormalisedEmail(email), TextOf(reply, "token"), TextOf(reply, "aid"));
  }
  // A new account goes to the nickname step without looking at the reply; a login goes there only
  // if the reply asks for it.
  if (isRegister) {
    Log("create_wallet", "otp", "success");
    NickNameScreen();
  } else {
    Log("connect_wallet", "otp", "success");
    if (AsksForNicknameNoCase(reply)) {
      NickNameScreen();
    } else {
      ProceedAfterLogin();
    }
  }
  for (const char* key : kStaleLoginKeys) {
    if (tl::PlayerPrefs::HasKey(key)) tl::PlayerPrefs::DeleteKey(key);
  }
}

void LoginScreen::OnOtpBackButtonClick() {
  RunCrossFade();
  SetActive(isRegister ? createWallet_popUp : connectWallet_popUp, true);
  // Steps 1 and 2 are the register and login panels, so a second press of back closes the panel
  // shown here and does not come back to this handler.
  loginIndex = isRegister ? 1 : 2;
  SetActive(otp_inputScreen, false);
  Log(WalletEvent(), "back", "otp_back");
  ClearField(_otpScreen_OTPInput);
}

// ---------------------------------------------------------------------------------------------
// Guest play and the nickname step.

void LoginScreen::OnGuestBtnClick() {
  SetInteractable(_UserNameSubmitBtnHold, false);
  // Set before the request is sent, because OnGuestReply drops a reply that finds any step other
  // than 3.
  loginIndex = 3;
  SetActive(sleepingParObj, false);
  FadeBackdrop(1.f);
  RunCrossFade();
  tl::Ref<tl::RectTransform> start = startingScreen_popUp;
  SlidePanel(startingScreen_popUp, kStartPanelHiddenY, true, [start] { SetActive(start, false); });
  // The request goes out while the panels move, so the name panel does not wait for the reply; a
  // device that is already a guest leaves it when the reply comes.
  OnClickPlayAsGuestBtn();
  SlidePanel(guest_popUp, 0.f, true, nullptr);
}

void LoginScreen::OnClickPlayAsGuestBtn() {
  if (GameDataManager* data = GameDataManager::instance) data->player_data().guestUser = true;
  NetworkManager* network = NetworkManager::instance;
  if (!network) {
    tl::Log::Error("LoginScreen: no REST client for guest play");
    return;
  }
  // Numbers the request so that a late reply can be told from the current one. If request 4 is out
  // and the panel is closed, the counter becomes 5 and the reply to 4 no longer matches; a retry
  // takes a new number in the same way.
  const std::uint64_t request = ++guestRequest_;
  tl::Ref<LoginScreen> self(this);
  network->RegisterTimeOutErrorCallbacks(
      [self] {
        if (self) self->OnClickPlayAsGuestBtn();
      },
      nullptr);
  // The device proves its guest with a secret of its own, made before the first request so that a
  // reply lost on the way cannot leave the device without it.
  NetworkManager::FormFields fields;
  if (GameDataManager* data = GameDataManager::instance) {
    // A secret is made only when none is stored, so later requests send the same one. The stored
    // value is read again below, and the field is left out if it is still empty.
    if (data->player_data()._guestSecret.empty()) data->UpdateGuestSecret(NewDeviceSecret());
    if (!data->player_data()._guestSecret.empty()) fields["guest_secret"] = data->player_data()._guestSecret;
  }
  network->GetApiData_BeforeLogin(
      "play_as_guest", std::move(fields),
      [self, request](const ResponseData& response) {
        if (self) self->OnGuestReply(response, request);
      },
      kGuestRequestDelay, kGuestRequestTimeOut);
}

void LoginScreen::OnGuestReply(const ResponseData& response, std::uint64_t request) {
  // The player may have closed the guest panel while waiting: that reply no longer counts.
  const nlohmann::json& reply = response.jObject;
  // A secret the server made is kept even from a reply that no longer counts: it is the only copy.
  if (GameDataManager* data = GameDataManager::instance; data && CodeOf(response) == 1) {
    if (const std::string secret = TextOf(reply, "guest_secret"); !secret.empty()) data->UpdateGuestSecret(secret);
  }
  // Stands after the secret is kept but before the session is stored, so a reply to a closed panel
  // cannot replace the player's details or open a screen.
  if (request != guestRequest_ || loginIndex != 3) return;
  if (CodeOf(response) != 1) return;
  if (GameDataManager* data = GameDataManager::instance) {
    // A guest has no e-mail address, so it is stored empty beside the session.
    data->UpdatePlayerDetails("", TextOf(reply, "token"), TextOf(reply, "aid"));
  }
  // "Y" means that this guest has still to choose a name; otherwise the login goes on at once.
  if (TextOf(reply, "cs_name_screen") == "Y") {
    ShowUserNameAndReferralInputScreen();
    Log("registration_screen", "guestuser", "clicked");
  } else {
    Log("guest_user", "already_guest", "success");
    ProceedAfterLogin();
  }
}

void LoginScreen::OnGuestCloseBtnClick() {
  // Makes a guest reply still on its way out of date, so it cannot log the player in after the
  // panel was closed.
  ++guestRequest_;
  SetActive(sleepingParObj, true);
  ClearField(_userNameScreen_NameInput);
  FadeBackdrop(0.f);
  allowBackBtn = false;
  loginIndex = 0;
  tl::Ref<LoginScreen> self(this);
  SetActive(startingScreen_popUp, true);
  SlidePanel(startingScreen_popUp, kStartPanelShownY, true, [self] {
    if (self) self->allowBackBtn = true;
  });
  SetActive(createWallet_popUp, false);
  SetActive(connectWallet_popUp, false);
  tl::Ref<tl::RectTransform> guest = guest_popUp;
  // Slides out without the overshoot used for panels coming in. This slide and the start panel's
  // both lift the block, so the back key works again as soon as the first of them ends.
  SlidePanel(guest_popUp, kGuestPanelHiddenY, false, [self, guest] {
    SetActive(guest, false);
    if (self) self->allowBackBtn = true;
  });
}

void LoginScreen::NickNameScreen() {
  // Step 6 has no case in DeviceBack, so back does nothing here: the account's session is already
  // stored.
  loginIndex = 6;
  ShowUserNameAndReferralInputScreen();
  // A successful password check or takeover leaves the loading display on, so it is closed here
  // once the name panel is up.
  HideLoading();
}

void LoginScreen::ShowUserNameAndReferralInputScreen() {
  const GameDataManager* data = GameDataManager::instance;
  // Serves guests and accounts alike. Only a guest gets the back button, and submit moves to
  // kNicknameSubmitShiftedX beside it; otherwise submit stands at x 0. Missing player data counts
  // as an account.
  const bool guest = data && data->player_data().guestUser;
  if (tl::RectTransform* back = nicknameBackBtn.Get()) back->gameObject()->SetActive(guest);
  if (tl::RectTransform* submit = nicknameSubmitBtn.Get()) {
    submit->SetAnchoredPosition({guest ? kNicknameSubmitShiftedX : 0.f, submit->anchoredPosition().y});
  }
  SetActive(otp_inputScreen, false);
  SetActive(guest_popUp, true);
  SlidePanel(guest_popUp, 0.f, true, nullptr);
}

void LoginScreen::OnClick_GuestUserNameAndReferralSubmitButton() {
  const std::string nickname = Trim(FieldText(_userNameScreen_NameInput));
  // What is sent is the trimmed name, so that is what must be long enough.
  if (CharCount(nickname) < kMinNicknameLength) {
    SetText(_userNameWarningTxt, kShortNicknameMsg);
    return;
  }
  // Set only after the name has passed, so a name that is too short leaves the step, and with it
  // the back key, as it was. Step 5 has no back action.
  loginIndex = 5;
  RunCrossFade();
  NetworkManager* network = NetworkManager::instance;
  if (!network) {
    tl::Log::Error("LoginScreen: no REST client for the nickname");
    return;
  }
  NetworkManager::FormFields fields;
  fields["nickname"] = nickname;
  const tl::Text* age = ageTxt.Get();
  // The label's text is sent and not the slider's number, so the top age arrives with its plus
  // sign. Without a label the default age is sent.
  fields["age"] = age ? age->text : std::to_string(kDefaultAge);
  const GameDataManager* data = GameDataManager::instance;
  // A guest gets the full loading display and an account the small one, which is also used when
  // there is no player data.
  ShowLoading(!(data && data->player_data().guestUser));
  tl::Ref<LoginScreen> self(this);
  network->RegisterTimeOutErrorCallbacks(
      [self] {
        if (self) self->OnClick_GuestUserNameAndReferralSubmitButton();
      },
      [self] {
        HideLoading();
        if (self) self->DeviceBack();
      });
  network->GetApiData(
      "update_referralandnickname", std::move(fields),
      [self, nickname](const ResponseData& response) {
        if (self) self->OnNicknameReply(response, nickname);
      },
      false, kNicknameRequestDelay, false, kSessionRequestTimeOut, false);
}

void LoginScreen::OnNicknameReply(const ResponseData& response, const std::string& nickname) {
  HideLoading();
  const int code = CodeOf(response);
  const std::string msg = TextOf(response.jObject, "msg");
  if (code == 1) {
    GameDataManager* data = GameDataManager::instance;
    // Stored only after the server has accepted it. The name comes from the request and not from
    // the field, which may have changed since.
    if (data) data->UpdatePlayerName(nickname);
    Log("guest_user", "nickname", "submit");
    // A guest goes straight on, while an account first sees the registration message and goes on
    // from its button.
    if (data && data->player_data().guestUser) {
      ProceedAfterLogin();
    } else {
      ShowRegistrationSuccessScreen(msg);
    }
    return;
  }
  // Code 2 shows nothing on this panel; the remaining codes show the server's text as a warning.
  if (code == 2) return;
  SetText(_userNameWarningTxt, msg);
}

void LoginScreen::ShowRegistrationSuccessScreen(const std::string& msg) {
  // Back stays blocked while the message is up; OnClick_ContinueFromRegistrationSuccess lifts the
  // block.
  allowBackBtn = false;
  SetActive(guest_popUp, false);
  PopupManager* popup = PopupManager::instance;
  if (!popup) {
    tl::Log::Error("LoginScreen: no popup for the registration message");
    // The name is already accepted at this point, so a missing popup costs the message but does
    // not stop the login.
    OnClick_ContinueFromRegistrationSuccess();
    return;
  }
  tl::Ref<LoginScreen> self(this);
  auto proceed = [self] {
    if (self) self->OnClick_ContinueFromRegistrationSuccess();
  };
  // The toast's button is what continues, so it is shown; either of its buttons goes on.
  popup->ShowToast(msg, "REGISTRATION", "GOT IT", "GOT IT", true, proceed, proceed, false);
}

void LoginScreen::RegistrationSuccessScreen_ContinueBtnClick() { OnClick_ContinueFromRegistrationSuccess(); }

void LoginScreen::OnClick_ContinueFromRegistrationSuccess() {
  allowBackBtn = true;
  ProceedAfterLogin();
}

void LoginScreen::ProceedAfterLogin() {
  // The navigator is reached through an interface, so this screen needs to know just the one call.
  // A missing navigator gives null from the cast as well and ends in the same error.
  if (auto* flow = dynamic_cast<ILoginSessionFlow*>(Navigator())) {
    flow->ProceedAfterLogin();
  } else {
    tl::Log::Error("LoginScreen: no session flow to go on after the login");
  }
}

void LoginScreen::OnTermsAndConditionBtnClick() {
  const GameManager* hub = GameManager::instance;
  // The hub is tested first because the address is read from it; a missing hub and a failed
  // opening give the same warning.
  if (!hub || !tl::AppHost::Current().OpenUrl(hub->Privacy_Url)) {
    tl::Log::Warn("LoginScreen: the terms address could not be opened");
  }
}

// ---------------------------------------------------------------------------------------------
// Back key.

void LoginScreen::DeviceBack() {
  // Does what the visible panel's own close or back button does, by calling the same handler, so
  // both ways leave the same state. The step in loginIndex chooses it, which is why each panel
  // change has to set that number.
  if (!allowBackBtn) return;
  switch (loginIndex) {
    case 0:
      if (PopupManager* popup = PopupManager::instance) {
        popup->ShowPopup(
            "Are you sure you want to quit the game?", "QUIT GAME", "YES", "NO", false,
            [] {
              if (GameManager* hub = GameManager::instance) hub->QuitApplication();
            },
            nullptr, nullptr, false);
      }
      break;
    case 1: OnRegisterCloseBtnClick(); break;
    case 2: OnLoginCloseBtnClick(); break;
    case 3: OnGuestCloseBtnClick(); break;
    case 4: OnOtpBackButtonClick(); break;
    default: break;  // 5 and 6: the nickname step has no way back
  }
}

// ---------------------------------------------------------------------------------------------
// Motion and logging.

void LoginScreen::SlidePanel(const tl::Ref<tl::RectTransform>& panel, float y, bool outBack,
                             std::function<void()> then) {
  tl::RectTransform* rect = panel.Get();
  if (!rect) {
    // Callers put work such as lifting the back block into `then`, so it runs even without a
    // panel; otherwise the back key would stay blocked.
    if (then) then();
    return;
  }
  // Ends an earlier slide of this panel, found by the target set below, so that two tweens do not
  // write its y at once when the player opens and closes quickly.
  tl::Tweens::Kill(rect);
  tl::Ref<tl::RectTransform> target = panel;
  // Starts from the panel's present y, so a slide that was interrupted goes on from where it
  // stands. Only y is animated and x is read back each time, and the link ties the tween to the
  // panel's life.
  tl::Tween slide = tl::Tweens::To([target] { return target ? target->anchoredPosition().y : 0.f; },
                                   [target](float v) {
                                     if (target) target->SetAnchoredPosition({target->anchoredPosition().x, v});
                                   },
                                   y, kPanelSlideSeconds)
                        .SetTarget(rect)
                        .SetLink(rect->LifeToken());
  // This ease runs a little past the end value and settles back.
  if (outBack) slide.SetEase(tl::Ease::OutBack);
  if (then) slide.OnComplete(std::move(then));
}

void LoginScreen::FadeBackdrop(float alpha) {
  tl::UiImage* image = sceneChangeFadeOut.Get();
  if (!image) return;
  // Made active for fades in both directions; at alpha 0 the image stays active and is merely
  // clear.
  image->gameObject()->SetActive(true);
  // A fade still running is ended first, or the two would pull the alpha to different values.
  tl::Tweens::Kill(image);
  tl::Ref<tl::UiImage> target(image);
  tl::Tweens::To([target] { return target ? target->color.a : 0.f; },
                 [target](float a) {
                   if (target) target->color.a = a;
                 },
                 alpha, kFadeSeconds)
      .SetTarget(image)
      .SetLink(image->LifeToken());
}

void LoginScreen::RunCrossFade() {
  ScreensManager* navigator = Navigator();
  // Does nothing without a navigator or a loader, so handlers can call it at any time; it uses the
  // same duration as the backdrop's fade.
  if (CrossFadeLoading* fade = navigator ? navigator->crossFadeLoader.Get() : nullptr) fade->FadeOutNClose(kFadeSeconds);
}

void LoginScreen::Log(const std::string& event, const std::string& param, const std::string& value) {
  // Without a hub the event is dropped silently, so handlers can log before they have tested for
  // anything.
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent(event, param, value);
}
