/*
 * Presents simulated ads and checks the order of the reported callbacks, the panel's visibility
 * and the game's time scale. Scripted viewers run to their end by ticking alone, while the player
 * case goes through the view's click handlers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "game/services/simulated_ad_view.hpp"
#include "tests/game/frame/frame_test_support.hpp"

namespace {

class SimulatedAdViewTest : public tl::testing::LobbyFixture {
 protected:
  SimulatedAdViewTest() {
    tl::GameObject* root = tl::CreateGameObject("SimulatedAd");
    panel = tl::CreateGameObject("Panel");
    // The view sits on the root and the panel below it, so hiding the panel does not switch off
    // the view itself.
    panel->transform()->SetParent(root->transform());
    view = root->AddComponent<SimulatedAdView>();
    view->panel = panel;
    engine.Tick();
  }
  /// Presents an ad and writes what the view reports as lines.
  void Present(tl::AdUnitKind kind, tl::AdViewer viewer) {
    tl::AdPresentation ad;
    ad.kind = kind;
    ad.viewer = viewer;
    ad.countdownSeconds = 3.f;
    tl::AdViewCallbacks cbs;
    cbs.clicked = [this] { lines.push_back("clicked"); };
    cbs.watched = [this] { lines.push_back("watched"); };
    cbs.closed = [this](bool watched) { lines.push_back(watched ? "closed watched" : "closed early"); };
    ASSERT_TRUE(view->Present(ad, std::move(cbs)));
  }

  tl::GameObject* panel = nullptr;
  SimulatedAdView* view = nullptr;
  std::vector<std::string> lines;
};

TEST_F(SimulatedAdViewTest, AScriptedViewerActsByItselfOnRealTime) {
  struct Case {
    tl::AdViewer viewer;
    std::vector<std::string> expected;
  };
  for (const Case& c : {Case{tl::AdViewer::Watch, {"watched", "closed watched"}},
                        Case{tl::AdViewer::Skip, {"closed early"}},
                        Case{tl::AdViewer::Click, {"clicked", "watched", "closed watched"}}}) {
    // All cases share one view and one list, so each must start empty.
    lines.clear();
    Present(tl::AdUnitKind::Rewarded, c.viewer);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(tl::Time::timeScale(), 0.f);  // the game stands still under the ad
    // 300 frames are five seconds at 60 per second, more than the three second countdown. The time
    // scale is 0 meanwhile, so a countdown on scaled time would never end.
    engine.TickFrames(5 * 60);
    EXPECT_EQ(lines, c.expected);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(tl::Time::timeScale(), 1.f);
  }
}

TEST_F(SimulatedAdViewTest, ThePlayerClosesOnlyOnceTheCountdownHasRunOutAndOneAdShowsAtATime) {
  Present(tl::AdUnitKind::Interstitial, tl::AdViewer::Player);
  // The refused call brings empty callbacks; the first ad must keep its own, as the close at the
  // end still reports to `lines`.
  EXPECT_FALSE(view->Present({}, {}));
  view->OnClickClose();
  view->OnClickSkip();  // an interstitial has no skip
  EXPECT_TRUE(lines.empty());
  // 240 frames are four seconds, one more than the countdown.
  engine.TickFrames(4 * 60);
  view->OnClickClose();
  EXPECT_EQ(lines, (std::vector<std::string>{"watched", "closed watched"}));
}

}  // namespace
