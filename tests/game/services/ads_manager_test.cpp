/*
 * Drives the ads manager through a hand-run ad provider and checks what it shows, answers, logs
 * and retries. The fixture puts the manager and its settings on one game object; tests fill ads
 * and raise provider events, and game frames carry the time for gaps and retry waits. Calls reach
 * the manager through the session, main menu and run screen hooks or directly, and results are
 * read back from the provider's records, the callbacks and the analytics sink. An ad must be
 * filled again after every load or show, because both clear its readiness.
 */
#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/recording_analytics_sink.hpp"
#include "engine/services/ad_provider.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/lobby/main_menu_hooks.hpp"
#include "game/run_screens/run_screen_services.hpp"
#include "game/screens/session_flow_hooks.hpp"
#include "game/services/ads_manager.hpp"
#include "tests/game/frame/frame_test_support.hpp"

namespace {

using tl::AdUnitKind;

/// A provider the test drives by hand: it writes down what it is asked and raises what the test says.
struct FakeProvider : tl::AdProvider {
  void Initialize(const std::string&) override { ++initializeCalls; }
  bool IsInitialized() const override { return initialized; }
  // Stamps the request with game time, so a test can measure retry waits. Readiness drops here and
  // returns only through Fill, so a load never completes by itself.
  void Load(AdUnitKind kind, const std::string&) override {
    loads.push_back({kind, tl::Time::time()});
    ready[static_cast<int>(kind)] = false;
  }
  bool IsReady(AdUnitKind kind) const override { return ready[static_cast<int>(kind)]; }
  // Showing uses the ad up. Nothing is displayed, rewarded or hidden until the test raises that
  // event.
  void Show(AdUnitKind kind) override {
    shows.push_back(kind);
    ready[static_cast<int>(kind)] = false;
  }
  void Tick(float) override {}

  // The flag is set before the event, so a listener that asks IsInitialized sees true.
  void Start() {
    initialized = true;
    OnInitialized.Raise();
  }
  void Fill(AdUnitKind kind) {
    ready[static_cast<int>(kind)] = true;
    OnLoaded.Raise(kind);
  }

  struct LoadCall {
    AdUnitKind kind;
    float at;  // s of game time
  };
  int initializeCalls = 0;
  bool initialized = false;
  // Indexed by the integer value of AdUnitKind, so the two kinds must be 0 and 1.
  bool ready[2] = {false, false};
  std::vector<LoadCall> loads;
  std::vector<AdUnitKind> shows;
};

class AdsManagerTest : public tl::testing::LobbyFixture {
 protected:
  AdsManagerTest() {
    tl::Analytics::SetReady(true);
    tl::GameObject* go = tl::CreateGameObject("Services");
    data = go->AddComponent<GameDataManager>();
    // Tests that keep these values rely on a 60 second interstitial gap and an allowance of two
    // rewarded ads.
    data->adsSettings = {true, 60, 3, 2, 0};
    ads = go->AddComponent<AdsManager>();
    // Set before the first frame, so the provider is in place when the components start.
    ads->SetProvider(&provider);
    engine.Tick();
  }
  // The ready flag is static and would otherwise stay set for later tests in the process.
  ~AdsManagerTest() override { tl::Analytics::SetReady(false); }

  /// The manager started, both units filled and interstitials allowed for this player.
  void StartFilled() {
    SessionFlowHooks::InitializeAdSdk();
    provider.Start();
    provider.Fill(AdUnitKind::Rewarded);
    provider.Fill(AdUnitKind::Interstitial);
    SessionFlowHooks::SetCanShowAdsToThisUser(true);
  }
  /// Shows a rewarded ad and keeps its answers.
  std::vector<bool>& AskRewarded() {
    answers.emplace_back();
    auto& list = answers.back();
    ads->ShowRewardedAd([&list](bool r) { list.push_back(r); });
    return list;
  }
  // Works at 60 frames a second and rounds to the nearest frame: 2 seconds become 120 frames, 59
  // become 3540.
  void AdvanceSeconds(float seconds) { engine.TickFrames(static_cast<int>(seconds * 60.f + 0.5f)); }
  std::vector<std::string> Logged(const std::string& param) const {
    std::vector<std::string> values;
    for (const auto& e : sink.events)
      if (e.name == "rad_ads" && e.paramName == param) values.push_back(e.value);
    return values;
  }

  std::vector<float> RewardedLoads() const {
    std::vector<float> at;
    for (const auto& l : provider.loads)
      if (l.kind == AdUnitKind::Rewarded) at.push_back(l.at);
    return at;
  }

  tl::RecordingAnalyticsSink sink;
  FakeProvider provider;
  GameDataManager* data = nullptr;
  AdsManager* ads = nullptr;
  // A std::list because the callbacks keep references to its elements, which adding another must
  // not move.
  std::list<std::vector<bool>> answers;
};

TEST_F(AdsManagerTest, StartsOnceAndLoadsOneAdOfEachKind) {
  SessionFlowHooks::InitializeAdSdk();
  SessionFlowHooks::InitializeAdSdk();
  provider.Start();
  provider.OnInitialized.Raise();
  EXPECT_EQ(provider.initializeCalls, 1);
  EXPECT_EQ(provider.loads.size(), 2u);
  EXPECT_EQ(Logged("initialize"), std::vector<std::string>{"completed"});
}

TEST_F(AdsManagerTest, ARewardedAdPaysOnlyWhenTheRewardCameAndAnswersOnce) {
  StartFilled();
  auto& watched = AskRewarded();
  provider.OnDisplayed.Raise(AdUnitKind::Rewarded);
  provider.OnRewardReceived.Raise();
  provider.OnHidden.Raise(AdUnitKind::Rewarded);
  // A close without a reward is not answered at once; two seconds are enough for that wait to end.
  AdvanceSeconds(2.f);
  EXPECT_EQ(watched, std::vector<bool>{true});

  provider.Fill(AdUnitKind::Rewarded);
  auto& skipped = AskRewarded();
  provider.OnHidden.Raise(AdUnitKind::Rewarded);
  AdvanceSeconds(2.f);
  provider.OnRewardReceived.Raise();  // too late to count
  EXPECT_EQ(skipped, std::vector<bool>{false});
  // The second round has no "displayed" because that event was not raised. The last "shown" comes
  // from the late reward, which is logged but leaves the answer false.
  EXPECT_EQ(Logged("on_rewarded_ad"),
            (std::vector<std::string>{"load_request", "loaded", "show_request", "displayed", "shown", "dismissed",
                                      "load_request", "loaded", "show_request", "dismissed", "load_request", "shown"}));
}

TEST_F(AdsManagerTest, ARewardReportedJustAfterTheClosePays) {
  StartFilled();
  auto& answer = AskRewarded();
  provider.OnHidden.Raise(AdUnitKind::Rewarded);
  // Ten frames are a sixth of a second, still inside the wait for a late reward.
  engine.TickFrames(10);
  EXPECT_TRUE(answer.empty());
  provider.OnRewardReceived.Raise();
  AdvanceSeconds(2.f);
  EXPECT_EQ(answer, std::vector<bool>{true});
}

TEST_F(AdsManagerTest, RewardedAdsStopAtTheRunsAllowanceAndFailedDisplaysDoNotCount) {
  StartFilled();
  auto& failed = AskRewarded();
  provider.OnDisplayFailed.Raise(AdUnitKind::Rewarded, 7);
  for (int i = 0; i < 2; ++i) {
    provider.Fill(AdUnitKind::Rewarded);
    AskRewarded();
    provider.OnRewardReceived.Raise();
    provider.OnHidden.Raise(AdUnitKind::Rewarded);
  }
  provider.Fill(AdUnitKind::Rewarded);
  // An ad is loaded here, so the refusal comes from the used allowance.
  EXPECT_FALSE(ads->CanShowRewardedAds());
  auto& third = AskRewarded();
  EXPECT_EQ(failed, std::vector<bool>{false});
  EXPECT_EQ(third, std::vector<bool>{false});
  EXPECT_EQ(provider.shows.size(), 3u);  // the failed one and the two allowed
}

TEST_F(AdsManagerTest, ASecondRewardedRequestWhileOneShowsIsRefusedAndTheFirstKeepsItsAnswer) {
  StartFilled();
  auto& first = AskRewarded();
  auto& second = AskRewarded();
  EXPECT_EQ(second, std::vector<bool>{false});
  provider.OnRewardReceived.Raise();
  // The reward alone settles the answer; no close has been raised yet.
  EXPECT_EQ(first, std::vector<bool>{true});
  EXPECT_EQ(provider.shows.size(), 1u);
}

TEST_F(AdsManagerTest, WithNothingLoadedTheRewardedAnswerIsFalseAtOnce) {
  auto& answer = AskRewarded();
  EXPECT_EQ(answer, std::vector<bool>{false});
  EXPECT_TRUE(provider.shows.empty());
}

TEST_F(AdsManagerTest, InterstitialsKeepTheirGapAndTheirCount) {
  StartFilled();
  AdvanceSeconds(59.f);
  MainMenuHooks::ShowInterstitialAd();  // the first one too waits for the gap since the start
  EXPECT_TRUE(provider.shows.empty());
  AdvanceSeconds(2.f);
  MainMenuHooks::ShowInterstitialAd();
  ASSERT_EQ(provider.shows.size(), 1u);
  provider.OnHidden.Raise(AdUnitKind::Interstitial);
  provider.Fill(AdUnitKind::Interstitial);
  // Show and close fell in the same frame, so the gap is the same counted from either. 59 seconds
  // is one short of it, and two more pass it.
  AdvanceSeconds(59.f);
  ads->ShowInterstitialAd();
  EXPECT_EQ(provider.shows.size(), 1u);
  AdvanceSeconds(2.f);
  ads->ShowInterstitialAd();
  EXPECT_EQ(provider.shows.size(), 2u);
}

TEST_F(AdsManagerTest, InterstitialsAreRefusedByTheSettingsOrThePlayersAccount) {
  struct Case {
    int maxAds;
    bool userAllowed;
    std::size_t expectedShows;
  };
  for (const Case& c : {Case{0, true, 0}, Case{3, false, 0}, Case{3, true, 1}}) {
    provider.shows.clear();
    data->adsSettings.max_ads = c.maxAds;
    // With no gap, a refusal can only come from the count or the account.
    data->adsSettings.ads_duration = 0;
    StartFilled();
    // Must follow StartFilled, which allows ads for the player.
    SessionFlowHooks::SetCanShowAdsToThisUser(c.userAllowed);
    engine.Tick();
    ads->ShowInterstitialAd();
    EXPECT_EQ(provider.shows.size(), c.expectedShows) << "max_ads " << c.maxAds << " allowed " << c.userAllowed;
    if (!provider.shows.empty()) provider.OnHidden.Raise(AdUnitKind::Interstitial);
  }
}

TEST_F(AdsManagerTest, TheRunScreensHearWhenTheInterstitialHasGoneAndAFailedOneGivesItsTurnBack) {
  data->adsSettings.ads_duration = 10;
  StartFilled();
  AdvanceSeconds(11.f);
  int closed = 0;
  RunScreenServices::Ads().ShowInterstitialAd([&closed] { ++closed; });
  // A failed display also runs the callback, so the caller is not left waiting for a close.
  provider.OnDisplayFailed.Raise(AdUnitKind::Interstitial, 3);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(ads->m_totalInterstitialAdsCount, 0.f);

  provider.Fill(AdUnitKind::Interstitial);
  // No frame has passed since the failure, so a kept 10 second gap would refuse this one.
  RunScreenServices::Ads().ShowInterstitialAd([&closed] { ++closed; });  // the gap was given back
  EXPECT_EQ(provider.shows.size(), 2u);
  EXPECT_EQ(closed, 1);
  provider.OnHidden.Raise(AdUnitKind::Interstitial);
  EXPECT_EQ(closed, 2);
  RunScreenServices::Ads().ShowInterstitialAd([&closed] { ++closed; });  // not loaded: at once
  EXPECT_EQ(closed, 3);
}

TEST_F(AdsManagerTest, FailedLoadsBackOffByKindAndASuccessResetsTheWait) {
  StartFilled();
  provider.loads.clear();
  std::vector<float> waits;
  for (int i = 0; i < 7; ++i) {
    const float failedAt = tl::Time::time();
    // Counted before the failure is raised, so a load made during the event would be seen too.
    const std::size_t before = RewardedLoads().size();
    provider.OnLoadFailed.Raise(AdUnitKind::Rewarded, 204);
    // The bound is 70 seconds of frames, just above the longest expected wait of 64.
    ASSERT_TRUE(engine.TickUntil([&] { return RewardedLoads().size() > before; }, 70 * 60));
    waits.push_back(RewardedLoads().back() - failedAt);
    // Raised after the third wait, so its retry falls within the fourth rewarded wait, which must
    // still be 16 seconds.
    if (i == 2) provider.OnLoadFailed.Raise(AdUnitKind::Interstitial, 204);  // a kind of its own
  }
  std::vector<int> rounded;
  for (float w : waits) rounded.push_back(static_cast<int>(w + 0.5f));
  // The interstitial's one retry shows among the loads but does not lengthen the rewarded wait.
  EXPECT_EQ(rounded, (std::vector<int>{2, 4, 8, 16, 32, 64, 64}));
  EXPECT_EQ(ads->interstitialRetryAttempt, 1);

  provider.Fill(AdUnitKind::Rewarded);
  EXPECT_EQ(ads->rewardedRetryAttempt, 0);
  EXPECT_EQ(AdsManager::RetryDelaySeconds(1), 2.f);
}

}  // namespace
