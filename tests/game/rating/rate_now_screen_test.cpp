// The rating prompt from its shipped document: the in-app review, the store page, the 45-day window
// and the opt-out, over a review service whose answers the test sets.
#include "game/rating/rate_now_screen.hpp"

#include <gtest/gtest.h>

#include "engine/platform/fake_review_service.hpp"
#include "engine/ui/toggle.hpp"
#include "game/rating/app_rating_behaviour.hpp"
#include "game/rating/review_moment.hpp"
#include "game/screens/custom_button.hpp"
#include "tests/game/settings/lobby_screen_stage.hpp"

namespace {

// A fixed present, so the ages in days below are the same on every run.
constexpr std::time_t kNow = 1798000000;  // 2026-12-23, a moment of the test's own
constexpr std::time_t kDay = 86400;
const std::string kStorePage = AppRatingBehaviour::kStorePageUrl;

// A stored moment must survive the round trip. Decode gives nothing for empty text, words, digits
// followed by letters, a number too big for 64 bits, and a plain number such as 5 that is not in
// the stored form.
TEST(ReviewMoment, StoresLocalDateValuesAndReadsOnlyThose) {
  EXPECT_EQ(ReviewMoment::Encode(0), "-8602016068854775808");  // 1970-01-01 UTC, marked local
  EXPECT_EQ(ReviewMoment::Decode(ReviewMoment::Encode(kNow)), kNow);
  for (const char* damaged : {"", "soon", "12abc", "99999999999999999999", "5"})
    EXPECT_EQ(ReviewMoment::Decode(damaged), std::nullopt) << damaged;
}

/// Installed before the stage is built: the screen prepares its flow when it is created.
struct InstalledReview {
  InstalledReview() { tl::ReviewService::Install(&review); }
  tl::FakeReviewService review;
};

// The order of the bases matters: InstalledReview is built first, so the service is in place when
// the stage creates the screen, and it is destroyed after the stage.
class RateNowScreenTest : public InstalledReview, public lobbystage::LobbyScreenStage {
 protected:
  RateNowScreenTest() : LobbyScreenStage("prefabs/screens/rate_now_screen.json") {
    screen = screenObject->GetComponent<RateNowScreen>();
    rating = screenObject->GetComponent<AppRatingBehaviour>();
    // Replaces the clock, so both the moment stored and the 45-day comparison use kNow.
    rating->now = [] { return kNow; };
  }
  void Open() {
    navigator->ShowScreen(ScreenName::RateUsNowScreen);
    Seconds(0.6f);
  }
  // The fallback text tells a key that was never written, or was deleted, from one holding a
  // value.
  std::string Stored() const { return tl::PlayerPrefs::GetString(AppRatingBehaviour::kLastClickedKey, "<none>"); }
  // A missing key reads as 1, so the question is still asked until something stores 0.
  int ShouldAsk() const { return tl::PlayerPrefs::GetInt(RateNowScreen::kShouldAskForReviewKey, 1); }

  RateNowScreen* screen = nullptr;
  AppRatingBehaviour* rating = nullptr;
};

// Checked at 0.5 s and 1.1 s after the tap, on either side of the one-second delay. The launch and
// the stored moment come first; the opt-out and the return to the main menu come only after the
// delay.
TEST_F(RateNowScreenTest, TheFirstRateNowLaunchesTheReviewAndStopsTheQuestionASecondLater) {
  Open();
  screen->rateNowBtn->onClick.Raise();
  Seconds(0.5f);
  EXPECT_EQ(review.calls, (std::vector<std::string>{"request", "launch flow-1"}));
  EXPECT_EQ(Stored(), ReviewMoment::Encode(kNow));
  EXPECT_EQ(ShouldAsk(), 1);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::RateUsNowScreen);
  Seconds(0.6f);
  EXPECT_EQ(ShouldAsk(), 0);
  EXPECT_EQ(hub->shouldAskForReview, 0);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);
  EXPECT_TRUE(host.openedUrls.empty());
  EXPECT_FALSE(rating->HasReviewInfo()) << "a launch uses its flow up";
}

// Ages of 10 and 44 days fall inside the window and 47 outside. A moment one day ahead also counts
// as inside, so setting the clock back does not bring a second review.
TEST_F(RateNowScreenTest, WithinFortyFiveDaysRateNowGoesStraightToTheStorePage) {
  struct Case {
    std::string stored;
    bool storePage;
  } const cases[] = {
      {ReviewMoment::Encode(kNow - 10 * kDay), true},
      {ReviewMoment::Encode(kNow - 44 * kDay), true},
      {ReviewMoment::Encode(kNow + kDay), true},  // a clock set back
      {ReviewMoment::Encode(kNow - 47 * kDay), false},
      {"not a date", false},  // unreadable counts as never asked
  };
  Open();
  for (const Case& c : cases) {
    // Each case writes its own moment and empties both records, so nothing from the case before
    // can satisfy its checks.
    tl::PlayerPrefs::SetString(AppRatingBehaviour::kLastClickedKey, c.stored);
    host.openedUrls.clear();
    review.calls.clear();
    // Calls the behaviour directly, not the button, which would leave the screen after a second
    // and break the loop.
    rating->RateAndReview();
    Seconds(0.1f);
    if (c.storePage) {
      EXPECT_EQ(host.openedUrls, std::vector<std::string>{kStorePage}) << c.stored;
      EXPECT_TRUE(review.calls.empty()) << c.stored;
      EXPECT_EQ(Stored(), c.stored) << "the window is not moved";
    } else {
      EXPECT_TRUE(host.openedUrls.empty()) << c.stored;
      // Only the start of the last call is compared, as the flow's name may differ from case to
      // case.
      EXPECT_EQ(review.calls.back().rfind("launch", 0), 0u) << c.stored;
      EXPECT_EQ(Stored(), ReviewMoment::Encode(kNow)) << c.stored;
    }
  }
}

// Covers both failing steps: first the launch of a prepared flow, then the request for a new one.
// Comparing with a list of one address also proves the page is not opened twice.
TEST_F(RateNowScreenTest, EveryReviewFailureEndsOnTheStorePageOnce) {
  review.launchFails = true;
  Open();
  rating->RateAndReview();
  Seconds(0.1f);
  EXPECT_EQ(host.openedUrls, std::vector<std::string>{kStorePage});

  // A moment left by the first attempt would lead straight to the store page, and the failing
  // request would never be tried.
  tl::PlayerPrefs::DeleteKey(AppRatingBehaviour::kLastClickedKey);
  host.openedUrls.clear();
  review.calls.clear();
  review.requestFails = true;
  rating->RateAndReview();
  Seconds(0.1f);
  EXPECT_EQ(review.calls, std::vector<std::string>{"request"}) << "no launch without a flow";
  EXPECT_EQ(host.openedUrls, std::vector<std::string>{kStorePage});
}

// A plain refusal stores the moment and keeps the question alive; with the box ticked it stores
// the opt-out and no moment.
TEST_F(RateNowScreenTest, NoThanksRemembersTheMomentOrTheOptOut) {
  Open();
  screen->noThanksBtn->onClick.Raise();
  Seconds(0.1f);
  EXPECT_EQ(Stored(), ReviewMoment::Encode(kNow));
  EXPECT_EQ(ShouldAsk(), 1);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);

  // Cleared so that finding no value at the end shows the second tap wrote none.
  tl::PlayerPrefs::DeleteKey(AppRatingBehaviour::kLastClickedKey);
  Open();
  screen->dontShowAgainTgl->SetIsOn(true);
  screen->noThanksBtn->onClick.Raise();
  Seconds(0.1f);
  EXPECT_EQ(ShouldAsk(), 0);
  EXPECT_EQ(hub->shouldAskForReview, 0);
  EXPECT_EQ(Stored(), "<none>");
}

TEST(RatingStandIn, WithoutAPopupToAskInTheLaunchFails) {
  // The caller then opens the store page; a launch that never ends would leave the player nowhere.
  LocalReviewService standIn;
  // Starts empty, so a callback that never runs is not mistaken for a reported failure.
  std::optional<bool> launched;
  standIn.LaunchReviewFlow({"local"}, [&](bool ok) { launched = ok; });
  EXPECT_EQ(launched, false);
}

// The same screen without InstalledReview, so the game has to use its own dialog.
class StandInReview : public lobbystage::LobbyScreenStage {
 protected:
  StandInReview() : LobbyScreenStage("prefabs/screens/rate_now_screen.json") {}
};

TEST_F(StandInReview, TheGamesOwnDialogAsksForTheStarsAndOutlastsTheScreen) {
  // A service left installed would take the review, and the dialog would never appear.
  ASSERT_EQ(tl::ReviewService::Current(), nullptr);
  navigator->ShowScreen(ScreenName::RateUsNowScreen);
  Seconds(0.6f);
  screenObject->GetComponent<RateNowScreen>()->rateNowBtn->onClick.Raise();
  Seconds(0.3f);
  ASSERT_TRUE(popup->isActive());
  EXPECT_EQ(popup->titleText->text, LocalReviewService::kTitle);
  EXPECT_EQ(popup->yesButtonText->text, "SUBMIT");

  // 1.3 s after the tap, past the one-second delay: the screen has gone, but the dialog still
  // waits for its answer.
  Seconds(1.f);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);
  EXPECT_TRUE(popup->isActive()) << "the screen's leaving does not sweep the dialog away";
  popup->OnClick_Yes();
  Seconds(1.f);
  EXPECT_FALSE(popup->isActive());
  EXPECT_TRUE(host.openedUrls.empty());
  EXPECT_EQ(tl::PlayerPrefs::GetInt(RateNowScreen::kShouldAskForReviewKey, 1), 0);
}

}  // namespace
