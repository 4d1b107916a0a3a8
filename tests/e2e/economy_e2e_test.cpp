// The economy as a player meets it, on the real binaries against a real server: buying in the store
// and claiming a finished mission.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_support.hpp"
#include "tests/game/net/server_process.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::kScreens;

// The tests here drive purchases, rewards, missions and upgrades through scripts, then confirm
// them in the captured output and by the screenshots left on disk. Each fixture fixes the server's
// content and rules before the server starts, and the amounts in the scripts follow from those
// rules. EconomyFixture gives all runs of a test one data folder, so a later run carries on as the
// same player, which the mission test needs.
const fs::path kContent = fs::path(TL_BINARY_DIR) / "content";
const std::string kStore = kScreens + "ShopScreen/";
// Above the lobby's screens and the run's panels alike.
const std::string kMiniStore = "MiniShopCanvas/MiniShop/Popup/";

/// What the economy's tests share: the game on a script over the test's one data folder, screenshots
/// beside it.
class EconomyFixture : public e2e::ServerFixture {
 protected:
  using ServerFixture::ServerFixture;
  // The data folder does not depend on the run's name, so a second run in the same test starts
  // with the first one's saved player. The name still has to differ between runs, because the
  // script and log files are called after it.
  GameRun Play(const std::string& name, const std::string& script) {
    return e2e::RunGame(dir, name, script, server.baseUrl(), dir / "game");
  }
  // No wait is built in, so the frame is taken at the point where the line stands and callers put
  // their own wait in front. That lets a script catch short moments such as coins in flight.
  std::string Shot(const std::string& name) const { return "screenshot " + (dir / (name + ".png")).string() + "\n"; }
};

class EconomyEndToEnd : public EconomyFixture {
 protected:
  // The server hands out the baked content and the products' pictures.
  EconomyEndToEnd() : EconomyFixture({"--content", kContent.string()}) {}

  /// A new guest's first start, up to the store opened from the main menu with the starting coins.
  static std::string GuestToStore(const std::string& nickname) {
    // The closing check pins the balance that the tests count from: 500 - 100 = 400 after buying a
    // can, 500 + 25 = 525 after the ad. If the starting coins change, the script stops here and
    // not at a later, less obvious sum.
    return e2e::GuestToMainMenu(nickname) +
           "wait 60\n"
           "tap " + kScreens + "MainMenu/RightGroup/StoreSlot/Button\n"
           "wait_until screen ShopScreen 10s\n"
           "wait 150\n"
           "expect text " + kStore + "TopPanel/Coins/Value 500\n";
  }
};

TEST_F(EconomyEndToEnd, AGuestBuysAnEnergyCanWithCoinsAndTheCansFlyToTheCounter) {
  // The item's name in the path says nothing about the product, so the script reads the title 1
  // Energy Can before it taps the button.
  const std::string grid = kStore + "Scroll/Viewport/Content/3_Products_Panel_Flex/Grid/";
  // The flying cans are a screen of their own: the script waits for CoinAnimationScreen, takes its
  // picture 30 frames in, and waits for ShopScreen to return. The counters are read 90 frames
  // after that, showing 3 + 1 = 4 cans and 500 - 100 = 400 coins, and the main menu must then show
  // the same two values.
  const std::string script = GuestToStore("Kai") +
                             "expect text " + kStore + "TopPanel/Cans/Value 3\n" +
                             Shot("store") +
                             "tap " + kStore + "Tabs/Energy\n"
                             "wait 60\n" +
                             Shot("store_energy") +
                             "expect text " + grid + "GridItem/Title 1 Energy Can\n"
                             "tap " + grid + "GridItem/Button\n"
                             "wait_until popup open 10s\n"
                             "wait 60\n" +
                             Shot("purchase_toast") +
                             "tap PopupCanvas/Popup/ToastPanel/Buttons/YesButton\n"
                             "wait_until screen CoinAnimationScreen 5s\n"
                             "wait 30\n" +
                             Shot("cans_flying") +
                             "wait_until screen ShopScreen 5s\n"
                             "wait 90\n"
                             "expect text " + kStore + "TopPanel/Cans/Value 4\n"
                             "expect text " + kStore + "TopPanel/Coins/Value 400\n" +
                             Shot("store_after") +
                             "tap " + kStore + "TopPanel/Back\n"
                             "wait_until screen MainMenu 10s\n"
                             "wait 120\n"
                             "expect text " + kScreens + "MainMenu/UpperPanel/CanCounter/Value 4\n"
                             "expect text " + kScreens + "MainMenu/UpperPanel/CoinCounter/Value 400\n" +
                             Shot("menu_after") + "quit\n";
  GameRun run = Play("store", script);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("API == validate_inapp_purchase/android == HTTP 200 status S"), std::string::npos);
  // Leaving the store after a purchase reloads the dashboard.
  const auto bought = run.output.find("validate_inapp_purchase/android ::End");
  // Searching from the purchase onward skips the dashboard request made on the way into the game.
  // If the purchase was not found, `bought` is npos, a search from there finds nothing, and this
  // check fails too.
  EXPECT_NE(run.output.find("API == get_dashboarddetails", bought), std::string::npos);
  // SetUp empties the folder before each test, so a picture found here was taken by this run. The
  // names must match those given to Shot in the script.
  for (const char* shot : {"store", "store_energy", "purchase_toast", "cans_flying", "store_after", "menu_after"}) {
    EXPECT_TRUE(fs::exists(dir / (std::string(shot) + ".png"))) << shot;
  }
}

TEST_F(EconomyEndToEnd, AWatchedAdPaysForTheFreeCoinsAndTheBalanceShowsThem) {
  const std::string card = kStore + "Scroll/Viewport/Content/1_FreeCoins_Panel/Cards/Card/";
  const std::string ad = "AdCanvas/SimulatedAd/Panel/Ad/";
  // The ad is watched to its end by the simulated viewer and reports its reward as it closes.
  std::ofstream(dir / "ads.txt") << "rewarded: watch reward-before-close\n";
  // Nothing in the script operates the ad. It waits for the ad's label, then up to 30 s for the
  // purchase popup, and leaves the watching to the ad script written above, which has to be on
  // disk before the game starts.
  const std::string script = GuestToStore("Kai") +
                             "tap " + kStore + "Tabs/Free\n"
                             "wait 60\n"
                             "expect text " + card + "Title 25 Coins\n" +
                             Shot("store_free") +
                             "tap " + card + "Button\n"
                             "wait_until text " + ad + "Kind REWARDED AD 10s\n"
                             "wait 60\n" +
                             Shot("rewarded_ad") +
                             "wait_until popup open 30s\n"
                             "wait 30\n" +
                             Shot("ad_purchase_toast") +
                             "tap PopupCanvas/Popup/ToastPanel/Buttons/YesButton\n"
                             "wait_until screen CoinAnimationScreen 5s\n"
                             "wait 30\n" +
                             Shot("ad_coins_flying") +
                             "wait_until screen ShopScreen 5s\n"
                             "wait 90\n"
                             "expect text " + kStore + "TopPanel/Coins/Value 525\n" +
                             Shot("store_after_ad") + "quit\n";
  // Play has no parameter for extra arguments, so RunGame is called directly, with the empty
  // display and the renderer spelled out only to reach the last parameter. The leading space is
  // required, because RunGame appends the text straight after the script's path.
  GameRun run = e2e::RunGame(dir, "ad_store", script, server.baseUrl(), dir / "game", "", "gpu",
                             " --ad-script " + (dir / "ads.txt").string());
  ASSERT_EQ(run.code, 0) << run.output;
  // The purchase follows the reward, and only once.
  const auto rewarded = run.output.find("validate_inapp_purchase/android == HTTP 200 status S");
  // This must be an assertion that stops the test: the next search starts at `rewarded + 1`, and
  // with npos that sum wraps to 0 and would search the whole log again.
  ASSERT_NE(rewarded, std::string::npos) << run.output;
  // The pattern leaves out the status, so a second answer of any kind fails the test, a refused
  // one included. Starting one character further on keeps the first answer from matching itself.
  EXPECT_EQ(run.output.find("validate_inapp_purchase/android == HTTP", rewarded + 1), std::string::npos);
  for (const char* shot : {"store_free", "rewarded_ad", "ad_purchase_toast", "ad_coins_flying", "store_after_ad"}) {
    EXPECT_TRUE(fs::exists(dir / (std::string(shot) + ".png"))) << shot;
  }
}

/// The server's arguments for the shipped rules as `change` edits them, with the baked content.
std::vector<std::string> ServerWithRules(const std::string& name, const std::function<void(nlohmann::json&)>& change) {
  std::vector<std::string> args = e2e::ServeBakedContent();
  const std::vector<std::string> rules = e2e::RulesChangedBy(name, change);
  args.insert(args.end(), rules.begin(), rules.end());
  return args;
}

/// The daily distance mission shortened to 10 m, so that one run without a player finishes it.
std::vector<std::string> ShortMissionServer() {
  return ServerWithRules("short_mission", [](nlohmann::json& rules) {
    // Both loops take references, so the edits land in the rules that are written out afterwards;
    // copies would leave the file unchanged.
    for (auto& list : rules["missions"]) {
      for (auto& mission : list["missions"]) {
        // Every list is searched, and each mission with a Distance parameter is shortened. The
        // others keep their targets.
        if (!mission["t_param"].contains("Distance")) continue;
        mission["t_param"]["Distance"]["t_v"] = 10;
        // The claim script looks for this exact text in Row1, so the two strings have to be
        // changed together. The text is set separately from the target and does not follow it.
        mission["m_txt"] = "Surf 10 m in one run";
      }
    }
  });
}

class MissionsEndToEnd : public EconomyFixture {
 protected:
  MissionsEndToEnd() : EconomyFixture(ShortMissionServer()) {}
};

// The test needs two starts of the game: the first finishes the mission and uploads the result,
// the second finds it completed and claims it. They are joined by the shared data folder and by
// the server, which keeps running between them.
TEST_F(MissionsEndToEnd, AfterARunTheFinishedMissionIsClaimedAndItsCoinsFlyToTheCounter) {
  const std::string missions = kScreens + "MissionsScreen/Panel/Daily/";
  // One run without a player surfs the 10 m; the result is uploaded before the game is closed.
  GameRun surf = e2e::RunGame(dir, "surf",
                              e2e::GuestToMainMenu("Nalu") +
                                  "wait 200\n"
                                  "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
                                  "wait_until screen InGameUIScreen 60s\n"
                                  "wait_until screen ResultScreen 120s\n"
                                  "wait_s 5\n"
                                  "quit\n",
                              server.baseUrl(), dir / "game");
  ASSERT_EQ(surf.code, 0) << surf.output;
  // Without an accepted upload the server would not know about the run, and the second start would
  // fail on the mission's text for a reason hard to see there. The script's 5 s on the result
  // screen give the upload time to finish.
  ASSERT_NE(surf.output.find("API == update_score == HTTP 200 status S"), std::string::npos) << surf.output;
  // This script begins at the main menu with no login steps, because the guest from the first run
  // is still in the data folder. The claim is seen in the label, which goes from Collect to
  // Completed once the coin animation has given way to the missions screen.
  const std::string script = "wait_until screen MainMenu 60s\n"
                             "wait 120\n"
                             "tap " + kScreens + "MainMenu/LeftGroup/MissionsSlot/Button\n"
                             "wait_until screen MissionsScreen 10s\n"
                             "wait 90\n"
                             "expect text " + missions + "Row1/Text Surf 10 m in one run\n"
                             "expect text " + missions + "Row1/Progress/Level Completed\n"
                             "expect text " + missions + "Row1/Collect/Label Collect\n"
                             "screenshot " + (dir / "missions.png").string() + "\n"
                             "tap " + missions + "Row1/Collect\n"
                             "wait_until screen CoinAnimationScreen 10s\n"
                             "wait 30\n"
                             "screenshot " + (dir / "coins_flying.png").string() + "\n"
                             "wait_until screen MissionsScreen 5s\n"
                             "expect text " + missions + "Row1/Collect/Label Completed\n"
                             "screenshot " + (dir / "claimed.png").string() + "\n"
                             "tap " + kScreens + "MissionsScreen/Panel/Back\n"
                             "wait_until screen MainMenu 10s\n"
                             "wait 150\n"
                             "screenshot " + (dir / "menu.png").string() + "\n"
                             "quit\n";
  // The run has a new name, so the log and script of the first run are kept, but the same data
  // folder.
  GameRun run = e2e::RunGame(dir, "claim", script, server.baseUrl(), dir / "game");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("API == claim_reward == HTTP 200 status S"), std::string::npos);
  for (const char* shot : {"missions", "coins_flying", "claimed", "menu"}) {
    EXPECT_TRUE(fs::exists(dir / (std::string(shot) + ".png"))) << shot;
  }
}

/// New players start with enough coins for the magnet's four upgrades and one more.
class UpgradesEndToEnd : public EconomyFixture {
 protected:
  // The magnet's four upgrades take 3000 of the 3200 coins, and the 200 left pay for the shield's
  // first upgrade exactly. A change to the upgrade prices in the rules has to be matched here, or
  // the wallet runs short at another step than the script expects.
  UpgradesEndToEnd()
      : EconomyFixture(ServerWithRules("rich_start", [](nlohmann::json& rules) { rules["wallet"]["start_coins"] = 3200; })) {}
};

TEST_F(UpgradesEndToEnd, TheMagnetIsUpgradedToItsTopAndAShortWalletOpensTheCoinMiniStore) {
  const std::string rows = kScreens + "UpgradeScreen/Panel/Scroll/Viewport/Content/";
  std::string script = e2e::GuestToMainMenu("Kai") +
                       "wait 60\n"
                       "tap " + kScreens + "MainMenu/LeftGroup/UpgradeSlot/Button\n"
                       "wait_until screen UpgradeScreen 10s\n"
                       "wait 90\n"
                       "expect text " + rows + "UpgradeRow0/Level 1/5\n" +
                       Shot("upgrades");
  // The row starts at 1/5, so the four passes wait for 2/5, 3/5, 4/5 and 5/5 in turn. Waiting for
  // the level text ties each tap to its own result, and waiting for UpgradeScreen keeps the next
  // tap from falling into the coin animation. One picture of the flight is enough, so only the
  // pass for level 3 takes it.
  for (int level = 2; level <= 5; ++level) {
    script += "tap " + rows + "UpgradeRow0/Upgrade\n"
              "wait_until text " + rows + "UpgradeRow0/Level " + std::to_string(level) + "/5 10s\n" +
              (level == 3 ? "wait 20\n" + Shot("coins_flying") : std::string()) +
              "wait_until screen UpgradeScreen 10s\n"
              "wait 30\n";
  }
  // After the second shield tap no new level can be waited for, so the script gives the mini store
  // a fixed 120 frames. With 0 coins against a price of 400 the upgrade must not go through, which
  // the unchanged 2/5 confirms once the store is closed.
  script += "expect text " + rows + "UpgradeRow0/Upgrade/Label COMPLETED\n"
            "expect text " + rows + "UpgradeRow0/Seconds/Label 16s\n" +
            Shot("magnet_top") +
            // 200 coins are left: the shield's 200 once, then its 400 is too much.
            "tap " + rows + "UpgradeRow1/Upgrade\n"
            "wait_until text " + rows + "UpgradeRow1/Level 2/5 10s\n"
            "wait_until screen UpgradeScreen 10s\n"
            "wait 30\n"
            "tap " + rows + "UpgradeRow1/Upgrade\n"
            "wait 120\n"
            "expect text " + kMiniStore + "Title NEED MORE COINS ?\n" +
            Shot("mini_store") +
            "tap " + kMiniStore + "Close\n"
            "wait 30\n"
            "expect text " + rows + "UpgradeRow1/Level 2/5\n"
            "quit\n";
  GameRun run = Play("upgrades", script);
  ASSERT_EQ(run.code, 0) << run.output;
  for (const char* shot : {"upgrades", "coins_flying", "magnet_top", "mini_store"}) {
    EXPECT_TRUE(fs::exists(dir / (std::string(shot) + ".png"))) << shot;
  }
}

}  // namespace

namespace {

/// A guest without energy cans and no interstitials in the way of the run.
class ContinueEndToEnd : public EconomyFixture {
 protected:
  // These changes go in as the fixture's second argument and are applied to sections of the rules,
  // so no rules file is written as in the fixtures above. With 0 cans the first tap on Continue
  // cannot be paid, which is what leads to the mini store.
  ContinueEndToEnd()
      : EconomyFixture({"--content", kContent.string()},
                       {{"wallet", {{"start_cans", 0}}}, {"remote_config", {{"ADS_SETTINGS", {{"enable_ads", false}}}}}}) {}
};

TEST_F(ContinueEndToEnd, AContinueWithoutCansOpensTheEnergyMiniStoreAndABuyBringsTheOfferBack) {
  const std::string end = "RunCanvas/InGameUIScreen/GameEnd/";
  // Endless life is switched on before the run gets going and off only after the distance is set,
  // so the fall the script waits for comes at the distance it chose. Continue is tapped twice: the
  // first tap opens the mini store, and after the purchase the same button must be back and return
  // the run to SURF.
  const std::string script = e2e::GuestToMainMenu("Nalu") +
                             "wait 200\n"
                             "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
                             "wait_until screen InGameUIScreen 60s\n"
                             "set endless_life 1\n"
                             "wait_until state SURF 30s\n"
                             "wait_s 2\n"
                             "set distance 505\n"
                             "set endless_life 0\n"
                             "wait_until state FALL 60s\n"
                             "wait_s 1.8\n" +
                             Shot("offer") +
                             "tap " + end + "Body/Continue\n"
                             "wait_until text " + kMiniStore + "Title NEED MORE ENERGY ? 10s\n"
                             "wait 120\n" +
                             Shot("energy_mini_store") +
                             "tap " + kMiniStore + "Contents/3_Products_Panel_Flex/Grid/GridItem/Button\n"
                             "wait_until popup open 10s\n"
                             "wait 30\n" +
                             Shot("mini_store_toast") +
                             "tap PopupCanvas/Popup/ToastPanel/Buttons/YesButton\n"
                             "wait 60\n" +
                             Shot("offer_again") +
                             "tap " + end + "Body/Continue\n"
                             "wait_until state SURF 30s\n"
                             "wait 30\n" +
                             Shot("continued") + "quit\n";
  GameRun run = Play("continue_store", script);
  ASSERT_EQ(run.code, 0) << run.output;
  // The position is kept because the order of the two requests matters: the can must be deducted
  // after it was bought, so the next search starts here. A deduction logged earlier in the run
  // would not count.
  const auto bought = run.output.find("API == validate_inapp_purchase/android == HTTP 200 status S");
  ASSERT_NE(bought, std::string::npos) << run.output;
  // The can bought is the can the continue spends.
  EXPECT_NE(run.output.find("API == energy_can_deduct == HTTP 200 status S", bought), std::string::npos) << run.output;
  for (const char* shot : {"offer", "energy_mini_store", "mini_store_toast", "offer_again", "continued"}) {
    EXPECT_TRUE(fs::exists(dir / (std::string(shot) + ".png"))) << shot;
  }
}

}  // namespace
