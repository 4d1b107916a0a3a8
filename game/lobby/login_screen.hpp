#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class AspectRatioFitter;
class InputField;
class RectTransform;
class Slider;
class Text;
class Toggle;
class UiImage;
}  // namespace tl
class CustomButton;
struct ResponseData;

/// The login screen: registration and login by e-mail with a one-time password, guest play, the
/// nickname and age step, and the prompt for an account that is in use on another device. When the
/// player is in, it hands over to the session flow (`ILoginSessionFlow::ProceedAfterLogin`).
///
/// Its panels slide on their anchored y; `loginIndex` tells which one the back key acts on.
class LoginScreen : public Screen_Base_Anim {
 public:
  static constexpr float kPanelSlideSeconds = 0.5f;   // s, out-back ease
  static constexpr float kFadeSeconds = 1.f;          // s, the backdrop fade and the cross-fade
  static constexpr float kMessageClearSeconds = 4.f;  // s a refusal stays under the field
  static constexpr float kStartPanelShownY = 150.f;
  static constexpr float kStartPanelHiddenY = -150.f;
  static constexpr float kEmailPanelHiddenY = 900.f;
  static constexpr float kGuestPanelHiddenY = 1100.f;
  static constexpr float kNicknameSubmitShiftedX = 218.f;  // beside the back button
  static constexpr int kDefaultAge = 14;
  static constexpr int kTopAge = 65;  // shown and sent as "65+"
  static constexpr std::size_t kMinNicknameLength = 3;  // characters
  static constexpr int kOtpRequestTimeOut = 45;    // s
  static constexpr int kGuestRequestTimeOut = 20;  // s
  static constexpr int kSessionRequestTimeOut = 10;  // s

  // Panels.
  tl::Ref<tl::RectTransform> startingScreen_popUp, createWallet_popUp, connectWallet_popUp, guest_popUp,
      otp_inputScreen;
  // Input fields.
  tl::Ref<tl::InputField> _registerScreen_EmailInput, _emailIDScreen_EmailInput, _userNameScreen_NameInput,
      _otpScreen_OTPInput;
  tl::Ref<tl::Toggle> terms_conditionsToggle;
  tl::Ref<tl::Slider> ageSelectionSlider;
  tl::Ref<tl::Text> ageTxt;
  // Message texts.
  tl::Ref<tl::Text> _InvalidEmailTxt, _email_infoTxt, _InvalidEmailTxt_registration, _registration_email_infoTxt,
      _userNameWarningTxt, _invalidOTP, _otpScreen_ResendTimerText, otpSendToTxt;
  // Submit buttons.
  tl::Ref<CustomButton> loginSubmitBtnHold, registration_SubmitBtnHold, _OTPSubmitBtnHold, _UserNameSubmitBtnHold,
      _otpScreen_ResendButton;
  tl::Ref<tl::RectTransform> nicknameBackBtn, nicknameSubmitBtn;
  // The other controls whose clicks the screen handles.
  tl::Ref<CustomButton> registerBtn, loginBtn, guestBtn, registerCloseBtn, loginCloseBtn, otpBackBtn, termsLinkBtn;
  tl::Ref<tl::UiImage> sceneChangeFadeOut;
  tl::Ref<tl::AspectRatioFitter> aspectRatio;
  tl::Ref<tl::GameObject> sleepingParObj;

  static void Describe(tl::FieldSet<LoginScreen>& f);

  /// The address rule every e-mail field uses: the whole text matches
  /// ^([\w\.+\-]+)@([\w\-]+)((\.(\w){2,3})+)$
  static bool IsValidEmail(const std::string& text);
  /// What is sent and stored for an address: trimmed and in lower case.
  static std::string NormalisedEmail(const std::string& text);

  void Awake() override;
  void OnDestroy() override;
  void Show() override;
  void DeviceBack() override;
  /// [bool]: true opens the screen on the nickname step at its next show.
  void OnReceiveMessage(const ScreenMessage& params) override;

  // Button handlers.
  void OnRegisterBtnClick();
  void OnLoginBtnClick();
  void OnGuestBtnClick();
  void OnRegisterSubmitBtnClick();
  void OnLoginSubmitBtnClick();
  void RequestOTP(bool resend);
  void OnClick_OTPSubmit();
  void OnOtpBackButtonClick();
  void OnRegisterCloseBtnClick();
  void OnLoginCloseBtnClick();
  void OnGuestCloseBtnClick();
  void OnClick_GuestUserNameAndReferralSubmitButton();
  void OnTermsAndConditionBtnClick();
  void RegistrationSuccessScreen_ContinueBtnClick();
  void OnClick_ContinueFromRegistrationSuccess();

  /// The panel the back key acts on (0 start, 1 register, 2 login, 3 guest, 4 OTP, 5 nickname sent,
  /// 6 nickname step).
  int LoginIndex() const { return loginIndex; }
  /// A resend countdown is running.
  bool IsOtpTimerCounting() const { return isOtpTimerCountGng; }
  /// Resends left.
  int ResendRetryCount() const { return resendRetryCount; }

 private:
  void AttachListeners();
  void ResetData();
  void ShowInititalButtonScreen();
  void NickNameScreen();
  void ShowUserNameAndReferralInputScreen();
  void Show_OTPVerificationScreen();
  void CheckAndEnableOTPResendButton();
  void OnResendCountdownEnd();
  void ClearInvalidOtpMsg();
  void ScheduleClearInvalidOtpMsg();
  tl::Routine ClearInvalidOtpMsgLater();
  void SubmitEmail(bool registerPath);
  void OpenEmailPanel(bool registerPath);
  void CloseEmailPanel(bool registerPath);
  void OnClickPlayAsGuestBtn();
  void ShowRegistrationSuccessScreen(const std::string& msg);
  void OnAfterLoginSuccess(const nlohmann::json& reply);
  void ContinueOnThisDevice(nlohmann::json validateReply);
  void ProceedAfterLogin();

  void OnOtpRequestReply(const ResponseData& response, bool registerPath, bool resend);
  void OnValidateOtpReply(const ResponseData& response);
  void OnGuestReply(const ResponseData& response, std::uint64_t request);
  void OnNicknameReply(const ResponseData& response, const std::string& nickname);

  // Input rules.
  void OnTermsChanged(bool isOn);
  void OnRegisterEmailChanged(const std::string& text);
  void OnLoginEmailChanged(const std::string& text);
  void OnOtpChanged(const std::string& text);
  void OnAgeChanged(float value);
  void OnNameChanged(const std::string& text);
  void RemoveSpaces(const std::string& text);
  void ApplyRegisterRule(const std::string& text);

  /// Slides `panel` to anchored `y`; `then` runs when it arrives. A new slide of a panel replaces
  /// the one it had.
  void SlidePanel(const tl::Ref<tl::RectTransform>& panel, float y, bool outBack, std::function<void()> then);
  /// Shows the backdrop and fades its alpha to `alpha`.
  void FadeBackdrop(float alpha);
  void RunCrossFade();
  /// "create_wallet" on the register path, "connect_wallet" on the login path.
  std::string WalletEvent() const;
  void Log(const std::string& event, const std::string& param, const std::string& value);

  int resendEnableTimer = 0;
  int resendRetryCount = 0;
  std::string email;
  int loginIndex = 0;
  bool allowBackBtn = false;
  bool isterms_condition = false;
  bool showNicknameScreen = false;
  bool isOtpTimerCountGng = false;
  bool isRegister = false;

  /// The guest request whose reply still counts; closing the guest panel moves it on.
  std::uint64_t guestRequest_ = 0;
  tl::Subscription termsSub_, registerEmailSub_, loginEmailSub_, otpSub_, ageSub_, nameSub_;
  std::vector<tl::Subscription> clickSubs_;
};
