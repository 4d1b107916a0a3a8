/*
 * Loads the player's settings into the screen each time it shows, applies changes at once in
 * memory and to the audio, and saves them when it hides. Awake wires buttons and switches once
 * through handlers that check the screen still exists, while Show rewires the sliders after
 * setting their values. Sign-out is a chain of callbacks: a stored run result is sent first, then
 * the logout request, and its reply either shows a message or moves to the login screen. The
 * managers are looked up through their static instances at the moment of use, and a step whose
 * manager is absent is skipped.
 */
#include "game/settings/setting_screen.hpp"

#include "engine/core/game_object.hpp"
#include "engine/platform/app_host.hpp"
#include "engine/platform/device_info.hpp"
#include "engine/platform/log.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/screens/click_sound.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "game/settings/support_mail.hpp"

TL_REGISTER_COMPONENT(SettingScreen);

namespace {

using Quillmere::AudioPooling::AudioComponentSettingType;
using Quillmere::AudioPooling::AudioManager;

constexpr const char* kEvent = "settings";
constexpr const char* kClicked = "clicked";

// Sends every event of this screen under the one name in kEvent; the parameter tells the control
// and the value tells the outcome, as in settings / surfposition / left. Without a GameManager
// nothing is sent.
void Log(const std::string& param, const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent(kEvent, param, value);
}

void InfoToast(const std::string& msg, const std::string& title) {
  if (PopupManager* popup = PopupManager::instance)
    popup->ShowToast(msg, title, "GOT IT", "GOT IT", false, nullptr, nullptr, true);
}

// Yields an empty string when the reply is not an object, has no "msg", or holds something other
// than text there. The type checks come first because converting a non-string JSON value to
// std::string throws.
std::string MessageOf(const nlohmann::json& reply) {
  const auto it = reply.is_object() ? reply.find("msg") : reply.end();
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The switches store the inverse of their state (0 on, 1 off), as the run hub reads them at start.
int SwitchPreference(bool on) { return on ? 0 : 1; }

// Common exit for the policy, terms and support links. The first two come from settings held by
// the GameManager and can be empty, in which case only a warning is logged and the platform is not
// called.
void OpenAddress(const std::string& url) {
  if (url.empty()) {
    tl::Log::Warn("settings: the dashboard gave no address for this link");
    return;
  }
  tl::AppHost::Current().OpenUrl(url);
}

}  // namespace

void SettingScreen::Describe(tl::FieldSet<SettingScreen>& f) {
  DescribeScreen(f);
  // The pointer to the inherited member has the base class's type, so it is cast to a
  // SettingScreen member pointer to fit this field set.
  f.Field("show3DObjects", static_cast<bool SettingScreen::*>(&Screen_Base_Anim::show3DObjects))
      .Ref("settingPopupPanel", &SettingScreen::settingPopupPanel)
      .Ref("connectedTxt", &SettingScreen::connectedTxt)
      .Ref("email_Txt", &SettingScreen::email_Txt)
      .Ref("musicSlider", &SettingScreen::musicSlider)
      .Ref("sfxSlider", &SettingScreen::sfxSlider)
      .Ref("endlessLifeTog", &SettingScreen::endlessLifeTog)
      .Ref("onlyBossModeTog", &SettingScreen::onlyBossModeTog)
      .Ref("leftRightTog", &SettingScreen::leftRightTog)
      .Ref("onBoardToggle", &SettingScreen::onBoardToggle)
      .Ref("rightLeftBtnTrans", &SettingScreen::rightLeftBtnTrans)
      .Ref("connectDummy", &SettingScreen::connectDummy)
      .Ref("developerSwitches", &SettingScreen::developerSwitches)
      .Ref("rightLeftBtn", &SettingScreen::rightLeftBtn)
      .Ref("connectedBtn", &SettingScreen::connectedBtn)
      .Ref("infoBtn", &SettingScreen::infoBtn)
      .Ref("privacyPolicyBtn", &SettingScreen::privacyPolicyBtn)
      .Ref("termsOfUseBtn", &SettingScreen::termsOfUseBtn)
      .Ref("supportBtn", &SettingScreen::supportBtn)
      .Ref("backBtn", &SettingScreen::backBtn);
}

// A button that is not wired in the scene is skipped, so the remaining ones still get their
// handlers.
void SettingScreen::Listen(const tl::Ref<CustomButton>& button, std::function<void()> handler) {
  if (CustomButton* b = button.Get()) buttonSubscriptions_.push_back(b->onClick.Subscribe(std::move(handler)));
}

void SettingScreen::Awake() {
  Screen_Base::Awake();
  // Records the panel's resting height before any slide has moved it; Show relies on this value as
  // the end of the slide.
  if (tl::RectTransform* panel = settingPopupPanel.Get()) panelShownY_ = panel->anchoredPosition().y;
  tl::Ref<SettingScreen> self(this);
  // Turns a member function into a plain callback. It captures a Ref instead of a bare this, so a
  // click that arrives after the screen is destroyed does nothing.
  const auto bind = [self](void (SettingScreen::*handler)()) {
    return [self, handler] {
      if (self) (self.Get()->*handler)();
    };
  };
  Listen(rightLeftBtn, bind(&SettingScreen::OnClickRightLeftBtn));
  Listen(connectedBtn, bind(&SettingScreen::OnClickConnectedBtn));
  Listen(infoBtn, bind(&SettingScreen::OnClickIBtnTost));
  Listen(privacyPolicyBtn, bind(&SettingScreen::OnClickPrivacyPolicyBtn));
  Listen(termsOfUseBtn, bind(&SettingScreen::OnClickTermsOfUseBtn));
  Listen(supportBtn, bind(&SettingScreen::OnClickSupportBtn));
  Listen(backBtn, bind(&SettingScreen::DeviceBack));

  // Outside development builds the switches are removed and the method ends here, so nothing below
  // subscribes to them. Anything meant for both kinds of build must go above this check.
  if (!kDevelopmentBuild) {
    if (tl::GameObject* switches = developerSwitches.Get()) tl::Destroy(switches);
    return;
  }
  const auto listenSwitch = [this, self](const tl::Ref<tl::Toggle>& toggle, void (SettingScreen::*handler)(bool)) {
    if (tl::Toggle* t = toggle.Get())
      buttonSubscriptions_.push_back(t->onValueChanged.Subscribe([self, handler](bool on) {
        if (self) (self.Get()->*handler)(on);
      }));
  };
  listenSwitch(endlessLifeTog, &SettingScreen::EndlessLife);
  listenSwitch(onlyBossModeTog, &SettingScreen::OnlyBossToggle);
  listenSwitch(onBoardToggle, &SettingScreen::OnBoard);
}

// Both tweens move transforms of this screen, so they are stopped before the base class tears it
// down.
void SettingScreen::OnDestroy() {
  panelTween_.Kill();
  knobTween_.Kill();
  Screen_Base::OnDestroy();
}

void SettingScreen::Show() {
  Screen_Base_Anim::Show();
  if (tl::RectTransform* panel = settingPopupPanel.Get()) {
    // The start is worked out from the recorded height, not the current one, so showing again in
    // mid-slide cannot shift the resting place. With a resting y of 0 the panel starts at 200 and
    // eases back to 0 in half a second; OutBack overshoots slightly before settling.
    panelTween_.Kill();
    panel->SetAnchoredPosition({panel->anchoredPosition().x, panelShownY_ + kPanelRiseFrom});
    panelTween_ = tl::DOAnchorPosY(panel, panelShownY_, kPanelSeconds).SetEase(tl::Ease::OutBack);
  }

  GameDataManager* data = GameDataManager::instance;
  // This is a copy used to fill the controls, with default settings when there is no data manager.
  // Changes by the player go through the handlers to the manager's own object.
  const UserSettings settings = data ? data->userSettings() : UserSettings{};
  tl::Ref<SettingScreen> self(this);
  // Old slider subscriptions are dropped first, so repeated showing does not leave several
  // handlers on one slider.
  musicSubscription_.Reset();
  sfxSubscription_.Reset();
  if (tl::Slider* music = musicSlider.Get()) {
    // Set without notifying, so that filling the slider does not count as a change by the player.
    music->SetValueWithoutNotify(settings.MusicLevel);
    musicSubscription_ = music->onValueChanged.Subscribe([self](float level) {
      if (self) self->MusicSetting(level);
    });
  }
  if (tl::Slider* sfx = sfxSlider.Get()) {
    sfx->SetValueWithoutNotify(settings.SoundLevel);
    sfxSubscription_ = sfx->onValueChanged.Subscribe([self](float level) {
      if (self) self->SoundSetting(level);
    });
  }

  if (kDevelopmentBuild) {
    // The stored value is inverted: 0 reads as on and 1 as off. A missing key falls back to 1, so
    // the switch starts off.
    if (tl::Toggle* t = endlessLifeTog.Get()) t->SetIsOnWithoutNotify(tl::PlayerPrefs::GetInt(kEndlessLifeKey, 1) != 1);
    if (tl::Toggle* t = onlyBossModeTog.Get())
      t->SetIsOnWithoutNotify(tl::PlayerPrefs::GetInt(kOnlyBossModeKey, 1) != 1);
  }

  // A missing data manager counts as a guest. This also protects the e-mail line below, which
  // reads the player data only when guest is false.
  const bool guest = !data || data->player_data().guestUser;
  if (tl::Text* text = connectedTxt.Get()) text->text = guest ? "CONNECT" : "CONNECTED";
  if (tl::Text* text = email_Txt.Get()) text->text = guest ? "" : data->player_data()._emailId;
  if (tl::GameObject* dummy = connectDummy.Get()) dummy->SetActive(guest);

  MoveKnob(settings.playerDirection);
}

void SettingScreen::Hide(std::function<void()> OnAnimComplete) {
  // The sliders and the side change the settings in memory only; the file follows here, once.
  if (GameDataManager* data = GameDataManager::instance) data->gameData.SaveUserSettingsData(data->userSettings());
  Screen_Base_Anim::Hide(std::move(OnAnimComplete));
}

// An open popup takes the back action first, and the screen itself reacts only when none was open.
// The on-screen back button is bound to this same method.
void SettingScreen::DeviceBack() {
  if (PopupManager::CloseIfOpen()) return;
  Screen_Base::DeviceBack();
}

// Runs for each slider change, so it only updates memory and the audio level; writing the file is
// left to Hide.
void SettingScreen::MusicSetting(float level) {
  if (GameDataManager* data = GameDataManager::instance) data->userSettings().MusicLevel = level;
  if (AudioManager* audio = AudioManager::Instance()) audio->SetVolumeLevelSetting(AudioComponentSettingType::Bgm, level);
}

void SettingScreen::SoundSetting(float level) {
  if (GameDataManager* data = GameDataManager::instance) data->userSettings().SoundLevel = level;
  if (AudioManager* audio = AudioManager::Instance()) audio->SetVolumeLevelSetting(AudioComponentSettingType::Sfx, level);
}

// Stops a slide still under way before starting the next, so quick taps do not leave two tweens
// pulling the knob in different directions. Left goes to x = 65 and right to x = -65.
void SettingScreen::MoveKnob(bool left) {
  tl::RectTransform* knob = rightLeftBtnTrans.Get();
  if (!knob) return;
  knobTween_.Kill();
  knobTween_ = tl::DOAnchorPosX(knob, left ? kKnobX : -kKnobX, kKnobSeconds);
}

void SettingScreen::OnClickRightLeftBtn() {
  // While this toggle is on the side is locked, and the tap is dropped before the click sound and
  // before any setting changes.
  if (tl::Toggle* lock = leftRightTog.Get(); lock && lock->isOn()) return;
  ClickSound::Play();
  GameDataManager* data = GameDataManager::instance;
  if (!data) return;
  // A reference into the manager's settings, so flipping it changes the stored side directly. For
  // example, false (right) becomes true (left), the hub gets -1 and the knob moves to +65.
  bool& left = data->userSettings().playerDirection;
  left = !left;
  if (GameManager* hub = GameManager::instance) hub->playerDirection = left ? -1 : 1;
  MoveKnob(left);
  Log("surfposition", left ? "left" : "right");
}

void SettingScreen::EndlessLife(bool on) {
  if (!kDevelopmentBuild) return;
  if (GameManager* hub = GameManager::instance) hub->hasCollision = on;
  tl::PlayerPrefs::SetInt(kEndlessLifeKey, SwitchPreference(on));
}

void SettingScreen::OnlyBossToggle(bool on) {
  if (!kDevelopmentBuild) return;
  if (GameManager* hub = GameManager::instance) hub->onlyBossMode = on;
  tl::PlayerPrefs::SetInt(kOnlyBossModeKey, SwitchPreference(on));
}

// Unlike the other two switches, this one is stored directly: 1 for on and 0 for off. Passing it
// through SwitchPreference would reverse the saved value.
void SettingScreen::OnBoard(bool on) {
  if (!kDevelopmentBuild) return;
  if (GameManager* hub = GameManager::instance) hub->isOnBoarding = on;
  tl::PlayerPrefs::SetInt(kOnBoardKey, on ? 1 : 0);
}

// A guest is sent to account verification, while a registered player gets the account popup, whose
// callback starts the sign-out. The loading overlay goes up before that chain begins, and the end
// points of the chain take it down.
void SettingScreen::OnClickConnectedBtn() {
  GameDataManager* data = GameDataManager::instance;
  ScreensManager* nav = ScreensManager::instance;
  if (!data || !nav) return;
  const Player_Details& player = data->player_data();
  if (player.guestUser) {
    Log("account", "guest_login");
    nav->ShowScreen(ScreenName::VerifyAccount);
    return;
  }
  Log("account", "connected");
  PopupManager* popup = PopupManager::instance;
  if (!popup) return;
  tl::Ref<SettingScreen> self(this);
  popup->ShowAccountPopUp(data->char_details.unit_id, player.nickname, player._emailId, "MY ACCOUNT", "SIGN OUT",
                          [self] {
                            if (!self) return;
                            if (ScreensManager* n = ScreensManager::instance) n->ShowLoading(false, "");
                            self->DoLogoutAction();
                          });
}

void SettingScreen::DoLogoutAction() {
  DeviceBack();
  ScreensManager* nav = ScreensManager::instance;
  if (!nav) return;
  tl::Ref<SettingScreen> self(this);
  // A result still on file belongs to this account: once the local data is cleared, no later login
  // of this player on this device would be the one to send it.
  nav->SendStoredSurfDataThen([self] {
    if (self) self->PostLogout();
  });
}

// Runs only after the stored result has been dealt with. The timeout callbacks are registered
// before the request is sent: the first restarts the whole sign-out, including the stored result,
// and the second removes the loading overlay and goes back.
void SettingScreen::PostLogout() {
  NetworkManager* network = NetworkManager::instance;
  if (!network) return;
  tl::Ref<SettingScreen> self(this);
  network->RegisterTimeOutErrorCallbacks(
      [self] {
        if (self) self->DoLogoutAction();
      },
      [self] {
        if (ScreensManager* nav = ScreensManager::instance) nav->HideLoading();
        if (self) self->DeviceBack();
      });
  network->GetApiData(
      "logout", {},
      [self](const ResponseData& response) {
        if (self) self->OnLogoutReply(response);
      },
      false, 0.1f, false, kLogoutTimeOut, false);
}

void SettingScreen::OnLogoutReply(const ResponseData& response) {
  ScreensManager* nav = ScreensManager::instance;
  // Only response code 1 counts as success. On any other code the player stays signed in here: the
  // overlay is removed, the server's message is shown, and neither the login screen nor the stored
  // key is touched.
  if (ReplyInt(response.jObject, "response_code", 0) != 1) {
    if (nav) nav->HideLoading();
    InfoToast(MessageOf(response.jObject), "INFO");
    return;
  }
  Log("account", "signout");
  if (nav) {
    // The login screen gets its message before it is shown. The overlay is lifted only after the
    // switch, and the relaunch comes last.
    nav->SendMessageToScreen(ScreenName::LoginScreen, {std::any(false)});
    nav->ShowScreen(ScreenName::LoginScreen);
  }
  tl::PlayerPrefs::DeleteKey(kFcmUpdatedKey);
  if (nav) {
    nav->HideLoading();
    nav->RelaunchAPI(true);
  }
}

void SettingScreen::OnClickIBtnTost() {
  const GameManager* hub = GameManager::instance;
  InfoToast(hub ? hub->settings.info : std::string(), "ACCOUNT INFO");
  Log("info", kClicked);
}

void SettingScreen::OnClickPrivacyPolicyBtn() {
  if (const GameManager* hub = GameManager::instance) OpenAddress(hub->settings.p_p);
  Log("privacy_policy", kClicked);
}

void SettingScreen::OnClickTermsOfUseBtn() {
  if (const GameManager* hub = GameManager::instance) OpenAddress(hub->settings.t_o_u);
  Log("terms_of_use", kClicked);
}

// Needs the GameManager for the recipient, subject and opening text, and does nothing without it.
// The data manager is optional: without it the mail goes out with an empty user ID.
void SettingScreen::OnClickSupportBtn() {
  const GameManager* hub = GameManager::instance;
  const GameDataManager* data = GameDataManager::instance;
  if (!hub) return;
  _mail_to = hub->settings.supp.t;
  _subject = hub->settings.supp.s;
  _body = hub->settings.supp.b;
  supportContent = SupportMail::ComposeBody(_body, tl::DeviceInfo::Current(), hub->AppVersion_Code,
                                            data ? data->Gid() : std::string());
  OpenAddress(SupportMail::MailtoAddress(_mail_to, _subject, supportContent));
  Log("support", kClicked);
}
