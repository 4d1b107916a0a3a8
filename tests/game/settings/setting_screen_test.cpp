// The settings screen from its shipped document: what it shows, what it writes and when, the support
// mail, the links and the sign-out, over the real navigator, popup and REST client.
#include "game/settings/setting_screen.hpp"

#include <gtest/gtest.h>

#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"
#include "game/screens/custom_button.hpp"
#include "tests/game/settings/lobby_screen_stage.hpp"

namespace {

using nlohmann::json;

// Loads the settings document into the stage and keeps its screen component; the screen itself
// stays closed until a test calls Open, so preferences and player data can be prepared first.
class SettingScreenTest : public lobbystage::LobbyScreenStage {
 protected:
  SettingScreenTest() : LobbyScreenStage("prefabs/screens/setting_screen.json") {
    screen = screenObject->GetComponent<SettingScreen>();
  }
  void Open() {
    navigator->ShowScreen(ScreenName::SettingScreen);
    Seconds(0.6f);
  }
  // Raises the button's event directly, without pointer input, so these tests say nothing about
  // whether the button can be reached on screen.
  static void Click(const tl::Ref<CustomButton>& button) { button->onClick.Raise(); }
  // The sign tells the side: +kKnobX while playerDirection is true, -kKnobX once it is false.
  float KnobX() const { return screen->rightLeftBtnTrans->anchoredPosition().x; }

  SettingScreen* screen = nullptr;
};

TEST_F(SettingScreenTest, VolumeAndSideApplyAtOnceAndReachTheFileWhenTheScreenHides) {
  SignIn(false);
  data->userSettings().MusicLevel = 0.3f;
  data->userSettings().SoundLevel = 0.6f;
  data->userSettings().playerDirection = true;
  // Puts 0.3 on file as well as in memory, which gives the later check an old value to compare
  // with.
  data->gameData.SaveUserSettingsData(data->userSettings());
  Open();
  EXPECT_FLOAT_EQ(screen->musicSlider->value(), 0.3f);
  EXPECT_FLOAT_EQ(screen->sfxSlider->value(), 0.6f);
  EXPECT_FLOAT_EQ(KnobX(), SettingScreen::kKnobX);

  screen->musicSlider->SetValue(0.8f);
  screen->sfxSlider->SetValue(0.1f);
  Click(screen->rightLeftBtn);
  // 18 frames, so the knob has come to rest on the other side before its position is compared.
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(data->userSettings().MusicLevel, 0.8f);
  EXPECT_FLOAT_EQ(data->userSettings().SoundLevel, 0.1f);
  EXPECT_FALSE(data->userSettings().playerDirection);
  // The hub keeps the side as a number, where 1 goes with a stored false.
  EXPECT_EQ(hub->playerDirection, 1);
  EXPECT_FLOAT_EQ(KnobX(), -SettingScreen::kKnobX);
  // Memory already holds 0.8 while the file still reads 0.3: dragging changes only the live
  // settings, and the text after the check names the fault it would show.
  EXPECT_FLOAT_EQ(data->gameData.RetriveUserSettingsData().MusicLevel, 0.3f) << "written on every drag";

  // Leaving the screen is what triggers the save, so the file is read again only after this.
  navigator->ManualDeviceBack();
  Seconds(0.1f);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);
  const UserSettings stored = data->gameData.RetriveUserSettingsData();
  EXPECT_FLOAT_EQ(stored.MusicLevel, 0.8f);
  EXPECT_FLOAT_EQ(stored.SoundLevel, 0.1f);
  EXPECT_FALSE(stored.playerDirection);
}

TEST_F(SettingScreenTest, DeveloperSwitchesStoreTheirInversePreferencesAndTheTutorialItsOwn) {
  ASSERT_TRUE(SettingScreen::kDevelopmentBuild) << "tests run on development builds";
  // The preference is the inverse of the switch, so 0 means on. It has to be stored before Open
  // for the switch to show it.
  tl::PlayerPrefs::SetInt(SettingScreen::kOnlyBossModeKey, 0);
  Open();
  EXPECT_FALSE(screen->endlessLifeTog->isOn()) << "no stored key reads as off";
  EXPECT_TRUE(screen->onlyBossModeTog->isOn());

  screen->endlessLifeTog->SetIsOn(true);
  // The fallback of -1 keeps a missing key apart from a stored 0, which is the value for on.
  EXPECT_EQ(tl::PlayerPrefs::GetInt(SettingScreen::kEndlessLifeKey, -1), 0);
  EXPECT_TRUE(hub->hasCollision);
  screen->onlyBossModeTog->SetIsOn(false);
  EXPECT_EQ(tl::PlayerPrefs::GetInt(SettingScreen::kOnlyBossModeKey, -1), 1);
  EXPECT_FALSE(hub->onlyBossMode);
  screen->onBoardToggle->SetIsOn(true);
  // The tutorial switch is stored as it stands: on is 1, not 0 as for the two above.
  EXPECT_EQ(tl::PlayerPrefs::GetInt(SettingScreen::kOnBoardKey, -1), 1);
  EXPECT_TRUE(hub->isOnBoarding);
}

TEST_F(SettingScreenTest, SupportOpensTheComposerWithTheDeviceDetailsAndLinksOpenOnlyWebAddresses) {
  SignIn(false);
  hub->settings.supp = {"support@tidelark.example", "Tidelark support", "Hello team"};
  hub->settings.p_p = "https://tidelark.example/privacy";
  // Not a web address, so the click on the terms button must open nothing; the final list holds
  // just the mail and the privacy page.
  hub->settings.t_o_u = "file:///etc/passwd";
  device.deviceModel = "Pixel 7";
  Open();

  Click(screen->supportBtn);
  // Stops the test here if no mail was opened, since the next line reads the first entry.
  ASSERT_EQ(host.openedUrls.size(), 1u);
  const std::string mail = host.openedUrls[0];
  // rfind with position 0 matches only at the start, so this is a prefix check. The two %0A are
  // the blank line between the greeting and the device block, and %2A is the first asterisk of its
  // border.
  EXPECT_EQ(mail.rfind("mailto:support@tidelark.example?subject=Tidelark%20support&body=Hello%20team%0A%0A%2A%2A%2A", 0), 0u)
      << mail;
  EXPECT_NE(mail.find("User%20ID%20%3A%20aid-42%0ADevice%20Model%20%3A%20Pixel%207%0A"), std::string::npos) << mail;
  EXPECT_EQ(mail.find_first_of("+ \n"), std::string::npos);
  // The screen keeps the text unescaped; only the address given to the host is encoded.
  EXPECT_NE(screen->supportContent.find("Device Model : Pixel 7\n"), std::string::npos);

  Click(screen->privacyPolicyBtn);
  Click(screen->termsOfUseBtn);
  EXPECT_EQ(host.openedUrls, (std::vector<std::string>{mail, "https://tidelark.example/privacy"}));
}

TEST_F(SettingScreenTest, AGuestIsSentToAccountLinking) {
  SignIn(true);
  Open();
  EXPECT_EQ(screen->connectedTxt->text, "CONNECT");
  EXPECT_EQ(screen->email_Txt->text, "");
  EXPECT_TRUE(screen->connectDummy->activeSelf());
  // The same button that opens the account popup for a signed-in player leads a guest straight to
  // the linking screen.
  Click(screen->connectedBtn);
  Seconds(0.1f);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::VerifyAccount);
}

class SignOut : public SettingScreenTest {
 protected:
  // Takes a signed-in player from the settings screen through the popup's yes button. Server
  // replies must be scripted before the call, because the requests go out inside it.
  void SignOutFromTheAccountPopup() {
    SignIn(false);
    // Stored so that each test can see whether the sign-out removed the key or left it alone.
    tl::PlayerPrefs::SetString(SettingScreen::kFcmUpdatedKey, "Y");
    Open();
    EXPECT_EQ(screen->connectedTxt->text, "CONNECTED");
    EXPECT_EQ(screen->email_Txt->text, "kai@example.com");
    Click(screen->connectedBtn);
    Seconds(0.8f);
    ASSERT_TRUE(popup->account_BGObj->activeSelf());
    EXPECT_EQ(popup->nikNameText->text, "Kai");
    EXPECT_EQ(popup->AccountPopUp_yesButtonText->text, "SIGN OUT");
    popup->AccountPopUp_OnClick_Yes();
    Seconds(1.f);
  }
};

TEST_F(SignOut, SendsARunResultLeftOnFileFirstThenEndsTheSession) {
  // Plays a run whose result was saved but never sent; the score reply is an acceptance, so the
  // record must be gone afterwards.
  data->gameData.SaveSurfData({"game-9", "", R"({"score":120})"});
  server.replies["update_score"] = {{"status", "S"}, {"msg", ""}, {"response_code", 1}};
  server.replies["logout"] = {{"status", "S"}, {"msg", "Signed out"}, {"response_code", 1}};
  SignOutFromTheAccountPopup();

  // The list is in the order of the requests: the score goes out first, then the logout.
  EXPECT_EQ(server.endpoints, (std::vector<std::string>{"update_score", "logout"}));
  EXPECT_EQ(server.Form("update_score", "game_id"), "game-9");
  EXPECT_FALSE(data->gameData.HasSurfData());
  EXPECT_EQ(navigator->currentScreen(), ScreenName::LoginScreen);
  EXPECT_FALSE(tl::PlayerPrefs::HasKey(SettingScreen::kFcmUpdatedKey));
  // Exactly one relaunch, and with the request to clear the data.
  EXPECT_EQ(relaunches, std::vector<bool>{true});
}

TEST_F(SignOut, ARefusalKeepsThePlayerSignedIn) {
  // The status is "S" even here; the refusal lies in response_code 0. No run result is on file, so
  // logout is the only request.
  server.replies["logout"] = {{"status", "S"}, {"msg", "Try again later"}, {"response_code", 0}};
  SignOutFromTheAccountPopup();

  EXPECT_EQ(server.endpoints, std::vector<std::string>{"logout"});
  EXPECT_EQ(Toast(), "INFO|Try again later");
  EXPECT_TRUE(tl::PlayerPrefs::HasKey(SettingScreen::kFcmUpdatedKey));
  EXPECT_TRUE(relaunches.empty());
}

}  // namespace
