// The platform services end to end: the real game against the real server, ads on screen.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::kScreens;

const std::string kAd = "AdCanvas/SimulatedAd/Panel/";

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

/// Interstitials due 5 s apart, one a run.
class InterstitialEndToEnd : public e2e::ServerFixture {
 protected:
  InterstitialEndToEnd()
      : ServerFixture({}, {{"remote_config",
                            {{"ADS_SETTINGS",
                              {{"enable_ads", true}, {"ads_duration", 5}, {"max_ads", 1}, {"max_rewarded_ads", 1},
                               {"mediation", 1}}}}}}) {}
};

TEST_F(InterstitialEndToEnd, TheSurfButtonShowsOneInterstitialThatClosesAfterItsCountdown) {
  const std::string script = e2e::GuestToMainMenu("Ayla") +
                             "wait 200\n"
                             "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
                             "wait 30\n"
                             "expect text " + kAd + "Ad/Kind AD\n"
                             "screenshot " + (dir / "interstitial.png").string() + "\n"
                             "wait_until text " + kAd + "Ad/Countdown You can close the ad 10s\n"
                             "tap " + kAd + "CloseButton\n"
                             "wait_until screen InGameUIScreen 60s\n"
                             "quit\n";
  const e2e::GameRun run = e2e::RunGame(dir, "interstitial", script, server.baseUrl(), dir / "game");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(dir / "interstitial.png"));
}

}  // namespace
