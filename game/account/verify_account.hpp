#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class InputField;
class RectTransform;
class Text;
class Toggle;
}  // namespace tl
class CustomButton;
struct ResponseData;

/// Links an e-mail address to a guest account by one-time password (`ScreenName::VerifyAccount`).
/// A new address turns the guest into a registered player in the same session; an address that
/// already has an account moves this device into that account and restarts the session.
///
/// The address is kept only by this screen until the server has verified it: the player record
/// takes it with the token that comes back from the verification.
class VerifyAccount : public Screen_Base_Anim {
 public:
  static constexpr float kMessageClearSeconds = 4.f;  // s a refusal stays under the field
  static constexpr float kOtpRequestDelay = 1.2f;     // s, the REST client's delay argument
  static constexpr int kOtpRequestTimeOut = 45;       // s
  static constexpr float kSwitchRequestDelay = 0.1f;
  static constexpr int kSwitchRequestTimeOut = 10;    // s
  static constexpr const char* kAnalyticsEvent = "guest_login";

  tl::Ref<tl::RectTransform> emailPopUp, otpPopUp;
  tl::Ref<tl::InputField> _emailIDScreen_EmailInput, _otp_Inputfield;
  tl::Ref<tl::Text> _InvalidEmailTxt, _infoEmailTxt, _InvalidOTPTxt, _otpScreen_ResendTimerText, otpSendToTxt;
  tl::Ref<tl::Toggle> terms_conditionsToggle;
  tl::Ref<CustomButton> _emailSubmit_Btn, _otpSubmit_Btn, otpResendBtn;
  /// The panels' close buttons: the e-mail panel's leaves as the back key does, the OTP panel's
  /// goes back to the e-mail panel.
  tl::Ref<CustomButton> emailCloseBtn, otpCloseBtn, termsLinkBtn;

  static void Describe(tl::FieldSet<VerifyAccount>& f);

  void Awake() override;
  void OnDestroy() override;
  void Show() override;
  void Hide(std::function<void()> OnAnimComplete) override;
  void DeviceBack() override;

  void OnClickEmailSubmitBtn();
  void RequestOtp(bool reSend);
  void OnClickOtpSubmitBtn();
  void OnclickOtpCloseBtnClick();
  void OnTermsAndConditionBtnClick();

  /// "Y" when the address has an account, "N" when it is new (from `guest_otp`).
  const std::string& LoginOrRegister() const { return loginOrRegister; }
  int ResendRetryCount() const { return resendRetryCount; }

 private:
  void ApplyEmailRule(const std::string& text);
  void OnOtpChanged(const std::string& text);
  void OnOtpRequestReply(const ResponseData& response, bool reSend);
  void OnValidateReply(const ResponseData& response);
  /// Stores the verified address with `token` and `gid`, saved.
  void StoreAccount(const std::string& token);
  void UpdateOtherDeviceLogin();
  /// BACK on the other-device prompt: the player stays the guest they were, on the e-mail panel.
  void StayGuest();
  void StartResendCountdown();
  void StopResendCountdown();
  void ClearInvalidOtpMsg();
  void ScheduleClearInvalidOtpMsg();
  tl::Routine ClearInvalidOtpMsgLater();
  /// Posts a session request whose `email_id` is the address being linked rather than the stored
  /// one, without changing the player record.
  void PostForAddress(const std::string& endpoint, NetworkManager::FormFields fields,
                      NetworkManager::ResponseCallback callback, float delay, int timeOut);
  void Log(const std::string& param, const std::string& value);

  std::string email;
  bool isterms_condition = false;
  bool isOtpTimerCountGng = false;
  int resendRetryCount = 0;
  int resendEnableTimer = 0;
  std::string loginOrRegister, gid, otherDeviceLogin, tokenTemp;

  tl::Subscription termsSub_, emailSub_, otpSub_;
  std::vector<tl::Subscription> clickSubs_;
  tl::RoutineHandle clearRoutine_;
};
