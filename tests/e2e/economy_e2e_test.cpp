// The economy as a player meets it, on the real binaries against a real server: buying in the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/e2e_support.hpp"
#include "tests/game/net/server_process.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::kScreens;

const fs::path kContent = fs::path(TL_BINARY_DIR) / "content";
const std::string kStore = kScreens + "ShopScreen/";

class EconomyEndToEnd : public e2e::ServerFixture {
 protected:
  // The server hands out the baked content and the products' pictures.
  EconomyEndToEnd() : ServerFixture({"--content", kContent.string()}) {}

  GameRun Play(const std::string& name, const std::string& script) {
    return e2e::RunGame(dir, name, script, server.baseUrl(), dir / "game");
  }
  std::string Shot(const std::string& name) const { return "screenshot " + (dir / (name + ".png")).string() + "\n"; }
};

TEST_F(EconomyEndToEnd, AGuestBuysAnEnergyCanWithCoinsAndTheCansFlyToTheCounter) {
  const std::string grid = kStore + "Scroll/Viewport/Content/3_Products_Panel_Flex/Grid/";
  const std::string script = e2e::GuestToMainMenu("Kai") +
                             "wait 60\n"
                             "tap " + kScreens + "MainMenu/RightGroup/StoreSlot/Button\n"
                             "wait_until screen ShopScreen 10s\n"
                             "wait 150\n"
                             "expect text " + kStore + "TopPanel/Coins/Value 500\n"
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
  EXPECT_NE(run.output.find("API == get_dashboarddetails", bought), std::string::npos);
  for (const char* shot : {"store", "store_energy", "purchase_toast", "cans_flying", "store_after", "menu_after"}) {
    EXPECT_TRUE(fs::exists(dir / (std::string(shot) + ".png"))) << shot;
  }
}

}  // namespace
