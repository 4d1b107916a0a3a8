/*
 * Checks the ad provider that plays ads without a network: starting, loading, showing and
 * rewarding, with outcomes that a script can set in advance. Results arrive as events after a
 * latency that passes only through Tick, so the tests decide when each step completes. A fake
 * presenter catches what would go on screen and lets the test act as the viewer, while a recorder
 * turns the events into lines whose order is compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/simulated_ad_provider.hpp"

namespace {

using tl::AdUnitKind;

const std::string kKey(86, 'k');
const std::string kUnit = "0123456789abcdef";

/// A presenter that keeps the ad's callbacks so the test plays the viewer.
struct FakePresenter : tl::AdPresenter {
  // The presenter is installed globally, so building this object is enough and the provider is
  // never handed it.
  FakePresenter() { Install(this); }
  bool Present(const tl::AdPresentation& ad, tl::AdViewCallbacks cbs) override {
    shown.push_back(ad);
    // Each new ad replaces the callbacks of the one before, so they speak for the latest ad only.
    callbacks = std::move(cbs);
    return true;
  }
  std::vector<tl::AdPresentation> shown;
  tl::AdViewCallbacks callbacks;
};

/// The provider with every event written down as a line.
struct Recorder {
  // The handlers hold this, so a Recorder must stay where it was built and not be copied or moved.
  explicit Recorder(tl::SimulatedAdProvider& p) {
    // A local of the constructor, so the handlers capture it by value.
    const auto name = [](AdUnitKind k) { return std::string(k == AdUnitKind::Rewarded ? "rewarded" : "interstitial"); };
    subs.push_back(p.OnInitialized.Subscribe([this] { lines.push_back("initialized"); }));
    subs.push_back(p.OnLoaded.Subscribe([this, name](AdUnitKind k) { lines.push_back(name(k) + " loaded"); }));
    subs.push_back(p.OnLoadFailed.Subscribe(
        [this, name](AdUnitKind k, int c) { lines.push_back(name(k) + " load failed " + std::to_string(c)); }));
    subs.push_back(p.OnDisplayed.Subscribe([this, name](AdUnitKind k) { lines.push_back(name(k) + " displayed"); }));
    subs.push_back(p.OnClicked.Subscribe([this, name](AdUnitKind k) { lines.push_back(name(k) + " clicked"); }));
    subs.push_back(p.OnHidden.Subscribe([this, name](AdUnitKind k) { lines.push_back(name(k) + " hidden"); }));
    subs.push_back(p.OnDisplayFailed.Subscribe(
        [this, name](AdUnitKind k, int c) { lines.push_back(name(k) + " display failed " + std::to_string(c)); }));
    subs.push_back(p.OnRewardReceived.Subscribe([this] { lines.push_back("reward"); }));
  }
  std::vector<std::string> lines;
  std::vector<tl::Subscription> subs;
};

class SimulatedAdProviderTest : public ::testing::Test {
 protected:
  SimulatedAdProviderTest() {
    // Runs after all members are built, so rec hears the start and its lines begin with
    // "initialized". One second is past the 0.5 second latency.
    provider.Initialize(kKey);
    provider.Tick(1.f);
  }
  // The tick lets the load finish. If the script makes the load fail, the Show that follows finds
  // no ad ready.
  void LoadAndShow(AdUnitKind kind) {
    provider.Load(kind, kUnit);
    provider.Tick(1.f);
    provider.Show(kind);
  }
  FakePresenter presenter;
  tl::SimulatedAdProvider provider{0.5f};
  // Subscribes to provider, so it has to be declared after it.
  Recorder rec{provider};
};

TEST(SimulatedAdProvider, StartsOnceWithAWellFormedKeyAfterItsLatency) {
  tl::SimulatedAdProvider provider(0.5f);
  Recorder rec(provider);
  provider.Initialize("short");
  provider.Tick(1.f);
  EXPECT_FALSE(provider.IsInitialized());
  provider.Initialize(kKey);
  // A second call while the first is under way adds no second event.
  provider.Initialize(kKey);
  provider.Tick(0.4f);
  EXPECT_FALSE(provider.IsInitialized());
  // 0.4 and 0.2 seconds make 0.6, which passes the latency of 0.5.
  provider.Tick(0.2f);
  provider.Tick(1.f);
  EXPECT_TRUE(provider.IsInitialized());
  EXPECT_EQ(rec.lines, std::vector<std::string>{"initialized"});
}

TEST(SimulatedAdProvider, LoadsFailBeforeStartAndForMalformedUnits) {
  tl::SimulatedAdProvider provider(0.f);
  Recorder rec(provider);
  provider.Load(AdUnitKind::Rewarded, kUnit);
  provider.Tick(0.1f);
  provider.Initialize(kKey);
  provider.Tick(0.1f);
  // As long as kUnit at 16 characters, so it is the content and not the length that gets it
  // refused with 400.
  provider.Load(AdUnitKind::Interstitial, "not-hex-at-all!!");
  provider.Tick(0.1f);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"rewarded load failed 401", "initialized",
                                                 "interstitial load failed 400"}));
}

TEST_F(SimulatedAdProviderTest, ScriptedOutcomesPlayInOrderThenAdsFillForThePlayer) {
  std::string error;
  // Each line sets the outcome of one ad, used up in order. The first load fails with 204, the
  // second ad loads but fails to display with 7, the third is shown with a viewer who skips, and
  // the fourth finds the script empty and goes to the player.
  ASSERT_TRUE(provider.LoadScript("# the first ad has no fill\n"
                                  "rewarded: load-fail:204\n"
                                  "rewarded: display-fail:7\n"
                                  "rewarded: skip\n",
                                  error))
      << error;
  provider.Load(AdUnitKind::Rewarded, kUnit);
  provider.Tick(1.f);
  EXPECT_FALSE(provider.IsReady(AdUnitKind::Rewarded));
  LoadAndShow(AdUnitKind::Rewarded);
  LoadAndShow(AdUnitKind::Rewarded);
  // Reported as display failure 402, and the ad on screen stays as it is.
  provider.Show(AdUnitKind::Rewarded);  // on screen already, so not ready
  presenter.callbacks.closed(false);
  LoadAndShow(AdUnitKind::Rewarded);
  // The scripted display failure and the refused Show never reach the presenter, which leaves two
  // ads.
  ASSERT_EQ(presenter.shown.size(), 2u);
  EXPECT_EQ(presenter.shown[0].viewer, tl::AdViewer::Skip);
  EXPECT_EQ(presenter.shown[1].viewer, tl::AdViewer::Player);
  EXPECT_EQ(presenter.shown[1].countdownSeconds, tl::SimulatedAdProvider::kRewardedCountdownSeconds);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"initialized", "rewarded load failed 204", "rewarded loaded",
                                                 "rewarded display failed 7", "rewarded loaded",
                                                 "rewarded displayed", "rewarded display failed 402",
                                                 "rewarded hidden", "rewarded loaded", "rewarded displayed"}));
}

TEST_F(SimulatedAdProviderTest, AScriptWithABadLineAddsNothing) {
  std::string error;
  // The first line is valid, but one bad line discards the whole script: the ad below still goes
  // to the player and not to a skipping viewer.
  EXPECT_FALSE(provider.LoadScript("rewarded: skip\nbanner: fill\n", error));
  EXPECT_EQ(error, "line 2: starts with rewarded: or interstitial:");
  EXPECT_FALSE(provider.LoadScript("interstitial: load-fail:x\n", error));
  EXPECT_EQ(error, "line 1: unknown ad outcome \"load-fail:x\"");
  LoadAndShow(AdUnitKind::Rewarded);
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].viewer, tl::AdViewer::Player);
}

TEST_F(SimulatedAdProviderTest, TheRewardComesWhenWatchedOrAfterTheCloseAsScripted) {
  // A default outcome pays at the moment the ad is watched. It is queued ahead of the late one, so
  // it applies to the first ad.
  provider.Script(AdUnitKind::Rewarded, {});
  tl::AdOutcome late;
  late.rewardAfterClose = true;
  provider.Script(AdUnitKind::Rewarded, late);

  LoadAndShow(AdUnitKind::Rewarded);
  presenter.callbacks.clicked();
  presenter.callbacks.watched();
  presenter.callbacks.closed(true);
  LoadAndShow(AdUnitKind::Rewarded);
  // Pays nothing yet: for this ad the reward line comes after hidden, where the first ad had it
  // before.
  presenter.callbacks.watched();
  presenter.callbacks.closed(true);
  LoadAndShow(AdUnitKind::Interstitial);
  presenter.callbacks.watched();  // an interstitial pays nothing
  presenter.callbacks.closed(true);

  EXPECT_EQ(rec.lines, (std::vector<std::string>{
                           "initialized", "rewarded loaded", "rewarded displayed", "rewarded clicked", "reward",
                           "rewarded hidden", "rewarded loaded", "rewarded displayed", "rewarded hidden", "reward",
                           "interstitial loaded", "interstitial displayed", "interstitial hidden"}));
}

TEST_F(SimulatedAdProviderTest, WithoutAnOnScreenViewTheDisplayFails) {
  // Removes the presenter the fixture installed; the FakePresenter of a later fixture installs
  // itself again.
  tl::AdPresenter::Install(nullptr);
  LoadAndShow(AdUnitKind::Interstitial);
  EXPECT_EQ(rec.lines.back(), "interstitial display failed 500");
  // The failed display has used the ad up, so it needs a new load.
  EXPECT_FALSE(provider.IsReady(AdUnitKind::Interstitial));
}

}  // namespace
