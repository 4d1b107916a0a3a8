// The upgrades screen over the shipped lobby: rows from the hub's upgrade list, upgrading to the top
// level, and the coin mini store for a short wallet.
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/recording_analytics_sink.hpp"
#include "engine/ui/text.hpp"
#include "game/frame/game_manager.hpp"
#include "game/screens/custom_button.hpp"
#include "game/store/mini_shop_manager.hpp"
#include "game/upgrades/upgrade_reference_container.hpp"
#include "game/upgrades/upgrade_screen.hpp"
#include "tests/game/store/store_test_support.hpp"

namespace {

using nlohmann::json;

// Builds one entry of the hub's upgrade list. The duration follows the level as 8 + 2 * level, so
// level 4 gives 16 and level 5 gives 18, the seconds the rows are expected to show. The title is
// "P" plus the id's number, so a test can tell which entry a row was filled from.
Upgrade Entry(PowerUpType id, int level, int top, int cost, const std::string& more = "Y") {
  Upgrade u;
  u.id = id;
  u.title = "P" + std::to_string(static_cast<int>(id));
  u.desc = "d";
  u.c_level = level;
  u.t_level = top;
  u.upgr_cost = cost;
  u.cs_btn = more;
  u.p_dur = 8 + 2 * level;
  return u;
}

// A successful reply to upgrade_powerup. It uses the same duration formula as Entry, so a row
// refreshed from the reply must read as if it had been built at that level. Level 5 gives "18s"
// again.
json Upgraded(int level, const std::string& more, int coins) {
  return json::object({{"status", "S"}, {"response_code", 1}, {"msg", "Upgraded!"}, {"c_level", level}, {"p_p", level * 20},
                       {"upgr_cost", 400}, {"cs_btn", more}, {"p_dur", 8 + 2 * level}, {"coin_balance", coins}});
}

class Upgrades : public storetest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so this one must stop by itself
    // before it touches the screen.
    if (IsSkipped()) return;
    tl::Analytics::SetReady(true);
    screen = nav->CheckAndGetScreen<UpgradeScreen>(ScreenName::UpgradeScreen);
    ASSERT_NE(screen, nullptr);
    // The three rows cover the cases the tests need: one level below the top, already at the top
    // with no more upgrades, and one priced above the wallet's 500 coins.
    GameManager::instance->upgrade_Powerup_Data = {Entry(PowerUpType::MAGNET, 4, 5, 300), Entry(PowerUpType::SHIELD, 5, 5, 0, "N"),
                                                    Entry(PowerUpType::FLY_BOARD, 1, 5, 900)};
    nav->ShowScreen(ScreenName::MainMenu);
    Frames(2);
  }
  void TearDown() override {
    tl::Analytics::SetReady(false);
    StoreFixture::TearDown();
  }
  void Open() {
    nav->ShowScreen(ScreenName::UpgradeScreen);
    Seconds(1.f);
  }
  UpgradeReferenceContainer& Row(int i) {
    return *screen->upgrade_container[static_cast<std::size_t>(i)]->GetComponent<UpgradeReferenceContainer>();
  }
  // Joins all that a row shows into one string, so one comparison catches a label, button or badge
  // that was left behind when the others changed.
  std::string Looks(int i) {
    UpgradeReferenceContainer& row = Row(i);
    return row.upgradeLevelTxt->text + "|" + row.secondsText->text + "|" + row.upgradeButtonText->text + "|" +
           (row.upgradeButton->GetIsInteractable() ? "active" : "inactive") + "|" +
           (row.coinBg->gameObject()->activeSelf() ? "cost" : "no cost") + "|" + (row.maxOutTxt->activeSelf() ? "max" : "-");
  }
  // Flattens the recorded events to name/parameter/value, in the order they were recorded, so
  // back() is the latest one.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const auto& e : analytics.events) out.push_back(e.name + "/" + e.paramName + "/" + e.value);
    return out;
  }

  // GoogleTest makes a new fixture for each test, so the record holds no events of an earlier
  // test.
  tl::RecordingAnalyticsSink analytics;
  UpgradeScreen* screen = nullptr;
};

TEST_F(Upgrades, OneRowPerUpgradeAndATopLevelOneReadsCompleted) {
  Open();
  Open();  // a second opening rebuilds the rows, never adds to them
  ASSERT_EQ(screen->upgrade_container.size(), 3u);
  EXPECT_EQ(screen->parentCanvas->childCount(), 3);
  EXPECT_EQ(Row(0).powerupTitleTxt->text, "P1");
  EXPECT_EQ(Looks(0), "4/5|16s|UPGRADE|active|cost|-");
  EXPECT_EQ(Looks(1), "5/5|18s|COMPLETED|inactive|no cost|max");
  EXPECT_EQ(Row(0).powerupUpgradeCoinValTxt->text, "300");
}

TEST_F(Upgrades, AnUpgradeToTheTopLevelTurnsTheRowCompletedAtOnce) {
  // The reply has to be in place before the tap, which sends the request.
  replies["upgrade_powerup"] = {Upgraded(5, "N", 200)};
  Open();
  Row(0).upgradeButton->onClick.Raise();
  Frames(5);
  EXPECT_EQ(Sent("upgrade_powerup", "u_id"), std::vector<std::string>{"1"});
  EXPECT_NE(Sent("upgrade_powerup", "req_id").front(), "<none>");
  EXPECT_EQ(Looks(0), "5/5|18s|COMPLETED|inactive|no cost|max");
  // The hub's own entry must change along with the row, because the rows are rebuilt from that
  // list at the next opening.
  EXPECT_EQ(GameManager::instance->upgrade_Powerup_Data[0].c_level, 5);
  EXPECT_EQ(GameManager::instance->upgrade_Powerup_Data[0].p_dur, 18) << "the next run lasts longer";
  // The wallet started at 500 and the upgrade cost 300, which agrees with the 200 in the reply.
  EXPECT_EQ(data->player_data().coin_balance, 200);
  EXPECT_EQ(nav->currentScreen(), ScreenName::CoinAnimationScreen);
  EXPECT_EQ(Events().back(), "upgrades/powerups/powerups_id_1_5");
}

TEST_F(Upgrades, TooFewCoinsSendNothingAndOpenTheCoinMiniStore) {
  // An empty shop is enough here: the test looks at whether the mini store opens and in which
  // category, not at its goods.
  replies["get_store_data"] = {json::object({{"status", "S"}, {"shop", json::array()}})};
  Open();
  Row(2).upgradeButton->onClick.Raise();  // the fly board's 900 against 500
  Frames(3);
  EXPECT_EQ(Requests("upgrade_powerup"), 0);
  EXPECT_EQ(Events().back(), "upgrades/insufficient_fund/powerups_id_3_shown") << "the row's position, not the id";
  ASSERT_NE(MiniShopManager::instance, nullptr);
  EXPECT_TRUE(MiniShopManager::instance->isActive());
  EXPECT_EQ(MiniShopManager::instance->category(), 4);
}

TEST_F(Upgrades, ARefusedUpgradeLeavesTheRowAndTheWallet) {
  // Status "S" with response_code 0 is a refusal, not a transport error: the request was answered,
  // but nothing was upgraded.
  replies["upgrade_powerup"] = {json::object({{"status", "S"}, {"response_code", 0}, {"msg", "This power-up is at its top level."}})};
  Open();
  Row(0).upgradeButton->onClick.Raise();
  Frames(5);
  EXPECT_EQ(Popup(), "INFO|This power-up is at its top level.");
  EXPECT_EQ(Looks(0), "4/5|16s|UPGRADE|active|cost|-");
  EXPECT_EQ(data->player_data().coin_balance, 500);
  // The back key closes the toast first, and only then the screen.
  screen->DeviceBack();
  Seconds(1.f);
  EXPECT_EQ(nav->currentScreen(), ScreenName::UpgradeScreen);
  // With the toast gone, this second press reaches the screen, which returns to the main menu and
  // drops its rows.
  screen->DeviceBack();
  Seconds(1.f);
  EXPECT_EQ(nav->currentScreen(), ScreenName::MainMenu);
  EXPECT_TRUE(screen->upgrade_container.empty());
}

}  // namespace
