#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/tween/tween.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class GameObject;
class RectTransform;
class Slider;
class Text;
class Toggle;
}  // namespace tl
class CustomButton;
struct ResponseData;

/// The settings (`ScreenName::SettingScreen`): music and effects volume, the surf side, the account
/// (linking for a guest, the account popup with sign-out for a registered player), the privacy policy,
/// terms of use and account information, and the support e-mail with the device's details. Development
/// builds add three switches: endless life, only bosses and the tutorial.
///
/// Volume and side apply at once and are written to the settings file when the screen hides.
class SettingScreen : public Screen_Base_Anim {
 public:
  static constexpr float kPanelRiseFrom = 200.f;  // canvas units above its place the panel slides from
  static constexpr float kPanelSeconds = 0.5f;
  static constexpr float kKnobX = 65.f;           // local x of the side knob: +left, −right
  static constexpr float kKnobSeconds = 0.2f;
  static constexpr int kLogoutTimeOut = 20;       // s
  /// The developer switches exist in builds made for the studio only.
#ifdef NDEBUG
  static constexpr bool kDevelopmentBuild = false;
#else
  static constexpr bool kDevelopmentBuild = true;
#endif

  // Preferences keys.
  static constexpr const char* kEndlessLifeKey = "endlessLife";
  static constexpr const char* kOnlyBossModeKey = "onlyBossMode";
  static constexpr const char* kOnBoardKey = "OnBoard";
  static constexpr const char* kFcmUpdatedKey = "fcmUpdated";

  // Scene-wired members.
  tl::Ref<tl::RectTransform> settingPopupPanel;
  tl::Ref<tl::Text> connectedTxt, email_Txt;
  tl::Ref<tl::Slider> musicSlider, sfxSlider;
  tl::Ref<tl::Toggle> endlessLifeTog, onlyBossModeTog, leftRightTog, onBoardToggle;
  tl::Ref<tl::RectTransform> rightLeftBtnTrans;
  tl::Ref<tl::GameObject> connectDummy;
  /// Holds the three developer switches; destroyed when the screen is created in a release build.
  tl::Ref<tl::GameObject> developerSwitches;
  tl::Ref<CustomButton> rightLeftBtn, connectedBtn, infoBtn, privacyPolicyBtn, termsOfUseBtn, supportBtn, backBtn;

  // The support mail last composed.
  std::string _mail_to, _subject, _body, supportContent;

  static void Describe(tl::FieldSet<SettingScreen>& f);

  void Awake() override;
  void OnDestroy() override;
  void Show() override;
  void Hide(std::function<void()> OnAnimComplete) override;
  void DeviceBack() override;

  // Handlers.
  void MusicSetting(float level);
  void SoundSetting(float level);
  void OnClickRightLeftBtn();
  void OnClickConnectedBtn();
  void OnClickIBtnTost();
  void OnClickPrivacyPolicyBtn();
  void OnClickTermsOfUseBtn();
  void OnClickSupportBtn();
  void EndlessLife(bool on);
  void OnlyBossToggle(bool on);
  void OnBoard(bool on);

  /// Signs out: a run result left on file goes to the server first, then `logout`.
  void DoLogoutAction();

 private:
  void PostLogout();
  void OnLogoutReply(const ResponseData& response);
  void MoveKnob(bool left);
  void Listen(const tl::Ref<CustomButton>& button, std::function<void()> handler);

  float panelShownY_ = 0.f;
  tl::Tween panelTween_, knobTween_;
  std::vector<tl::Subscription> buttonSubscriptions_;
  tl::Subscription musicSubscription_, sfxSubscription_;
};
