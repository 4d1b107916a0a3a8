// The referral screen as the shipped lobby wires it, fed from the hub's referral record.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/clipboard.hpp"
#include "engine/platform/fake_app_host.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/text.hpp"
#include "game/frame/game_manager.hpp"
#include "game/referrals/share_screen.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/screens_manager.hpp"
#include "tests/game/screens/lobby_document.hpp"

namespace {

// Runs the screen inside the whole shipped lobby. A test changes the hub's referral record while
// the screen is closed and then opens it, since opening is what brings the record into the
// widgets.
class ShareScreenTest : public lobbytest::ShippedLobbyFixture {
 protected:
  void SetUp() override {
    OpenEngine(renderer, "referrals/lobby-data");
    // The app host is registered by pointer to a member of this fixture, so TearDown takes it out
    // again before the fixture goes away.
    tl::AppHost::Install(&host);
    LoadLobby(2);
    ASSERT_TRUE(GameManager::instance && ScreensManager::instance);
    screen = ScreensManager::instance->CheckAndGetScreen<ShareScreen>(ScreenName::ShareScreen);
    ASSERT_NE(screen, nullptr);
    // Filled by position, so the order must match the record: Y is the claim flag and N the
    // redeemed flag, with 3 players referred before them and a reward of 150 after.
    GameManager::instance->referal_details = {"QWERTYUI", 3, "Y", "N", "Surf with me!", 150, "Share your code.", "t-1"};
  }
  void TearDown() override {
    tl::AppHost::Install(nullptr);
    ShippedLobbyFixture::TearDown();
  }
  void Open() {
    ScreensManager::instance->ShowScreen(ScreenName::ShareScreen);
    Frames(60);
  }
  tl::InputField& Field() { return *screen->referralCodeIF.Get(); }
  // Reads the button's interactable state, not its visibility; a redeemed code hides the button
  // altogether.
  bool RedeemActive() { return screen->redeemBtn->GetIsInteractable(); }

  tl::NullRenderer renderer;
  tl::FakeAppHost host;
  ShareScreen* screen = nullptr;
};

TEST_F(ShareScreenTest, ShowsTheRecordAndTheClaimFollowsItsFlag) {
  Open();
  EXPECT_EQ(screen->share_code->text, "QWERTYUI");
  EXPECT_EQ(screen->players_referredTxt->text, "Players Referred : 3");
  EXPECT_EQ(screen->claimRewardTxt->text, "150");
  EXPECT_TRUE(screen->claimBtn->GetIsInteractable());
  EXPECT_TRUE(screen->claimRewardBg->activeSelf());
  EXPECT_TRUE(Field().gameObject()->activeSelf());
  EXPECT_FALSE(screen->successfully_redemed->activeSelf());

  screen->DeviceBack();
  Frames(30);
  // Changed while the screen is closed. The claim flag controls the claim button and its
  // background; the redeemed flag swaps the field and redeem button for the success notice.
  GameManager::instance->referal_details.claim_btn = "N";
  GameManager::instance->referal_details.is_redeemed = "Y";
  Open();
  EXPECT_FALSE(screen->claimBtn->GetIsInteractable());
  EXPECT_FALSE(screen->claimRewardBg->activeSelf());
  EXPECT_FALSE(Field().gameObject()->activeSelf());
  EXPECT_FALSE(screen->redeemBtn->gameObject()->activeSelf());
  EXPECT_TRUE(screen->successfully_redemed->activeSelf());
}

// Digits and hyphens are dropped and letters raised, so "ab1c-d" becomes ABCD. E makes five
// letters, F the sixth. The padded ABCDE is nine characters long but still counts as five.
TEST_F(ShareScreenTest, TheCodeTakesLettersOnlyAndRedeemNeedsSixOfThem) {
  Open();
  Field().Append("ab1c-d");
  EXPECT_EQ(Field().text(), "ABCD");
  Field().Append("e");
  EXPECT_FALSE(RedeemActive());
  Field().Append("f");
  EXPECT_TRUE(RedeemActive());
  Field().SetText("  ABCDE  ");
  EXPECT_FALSE(RedeemActive());  // spaces around it do not count
}

TEST_F(ShareScreenTest, AReferralLinksCodeWaitsInTheField) {
  // Added before opening, because the screen collects the waiting code as it opens; the second
  // opening finds none and leaves the field empty.
  GameManager::instance->AddReferralsToTheList("refer", "LINKCODE");
  Open();
  EXPECT_EQ(Field().text(), "LINKCODE");
  EXPECT_TRUE(screen->codeAvailable);
  EXPECT_TRUE(RedeemActive());
  screen->DeviceBack();
  Frames(30);
  Open();  // the code is handed out once
  EXPECT_EQ(Field().text(), "");
  EXPECT_FALSE(RedeemActive());
}

TEST_F(ShareScreenTest, TheShareSheetCopiesTheTextOrOpensAMailWithIt) {
  Open();
  screen->ShowShareSheet("Share", "Surf with me! http://127.0.0.1:1/l/abc");
  EXPECT_TRUE(screen->shareSheet->activeSelf());
  EXPECT_EQ(screen->shareSheetTxt->text, "Surf with me! http://127.0.0.1:1/l/abc");
  screen->OnClickSheetCopy();
  EXPECT_EQ(tl::Clipboard::Current().GetText(), "Surf with me! http://127.0.0.1:1/l/abc");
  EXPECT_FALSE(screen->shareSheet->activeSelf());

  // Everything special in the text must be percent-encoded. A bare & would end the mail body after
  // Tom, and a bare + could be read as a space; the line break becomes %0A.
  screen->ShowShareSheet("Share", "Tom & Jerry?\nhttp://x/l/a+b");
  screen->OnClickSheetMail();
  // Stops the test here if no mail was opened, as the next line reads the first entry.
  ASSERT_EQ(host.openedUrls.size(), 1u);
  EXPECT_EQ(host.openedUrls[0], "mailto:?subject=Share&body=Tom%20%26%20Jerry%3F%0Ahttp%3A%2F%2Fx%2Fl%2Fa%2Bb");

  screen->ShowShareSheet("Share", "x");
  screen->DeviceBack();  // the back key closes the sheet first
  EXPECT_FALSE(screen->shareSheet->activeSelf());
  EXPECT_EQ(ScreensManager::instance->currentScreen(), ScreenName::ShareScreen);
}

}  // namespace
