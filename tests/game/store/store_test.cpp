// The store screen over the shipped lobby and its baked panels: filling the categories, buying with
// coins and after an ad, countdowns and the scroll target.
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/frame/event_timer.hpp"
#include "game/lobby/shop_id.hpp"
#include "game/reward/coin_animationb.hpp"
#include "game/screens/custom_button.hpp"
#include "game/store/shop_items.hpp"
#include "game/store/shop_items_parent.hpp"
#include "game/store/shop_screen.hpp"
#include "game/store/store_feedback.hpp"
#include "tests/game/store/store_test_support.hpp"

namespace {

using nlohmann::json;

// By the tests' use, type 1 is bought by watching an ad and type 2 with coins. Status 1 can be
// bought; 0 and 2 show as blocked. The coin icon needs `icon` to be "VC", so passing "" gives a
// card without one.
json Product(const std::string& id, int type, int status, const std::string& icon = "VC") {
  return {{"product_id", id}, {"img", "http://127.0.0.1:9/img/" + id + ".png"}, {"title", id}, {"desc", "d"},
          {"type", type}, {"offer_txt", ""}, {"btn_txt", "BUY " + id}, {"btn_status", status}, {"btn_icon", icon}};
}

// `rTime` is the countdown in seconds, and it also sets the flag: above zero sends c_s_time "Y",
// while 0 sends "N". The "days" text stays the same whatever the time.
json Category(int id, const std::string& layout, json products, int rTime = 0, const std::string& iD = "N") {
  return {{"id", id}, {"menu_title", "m"}, {"card_title", "CAT " + std::to_string(id)}, {"layout_type", layout},
          {"time", {{"i_d", iD}, {"r_time", rTime}, {"days", "3 Days"}}}, {"c_s_time", rTime > 0 ? "Y" : "N"},
          {"data", products}, {"c_id", 1}};
}

// The ids skip 2, so a category's id is not its position: id 4 stands at index 2. Category 3 has
// five products, an odd count, to bring out the full-width row. Only category 1 carries a
// countdown, 600 s.
json Catalogue() {
  return {{"status", "S"},
          {"shop", json::array({Category(1, "LIST", {Product("free_1", 1, 1), Product("free_2", 1, 0), Product("free_3", 1, 0)}, 600),
                                Category(3, "GRID", {Product("cans_1", 2, 1), Product("cans_3", 2, 1), Product("cans_10", 2, 2),
                                                     Product("cans_x", 2, 1, ""), Product("cans_ad", 1, 1)}),
                                Category(4, "GRID", {Product("coins_1", 1, 1), Product("coins_2", 1, 0)}),
                                Category(5, "TILE", {Product("surfer_a", 2, 1), Product("surfer_b", 2, 1)})})}};
}

// The balances are the new totals, not changes: Bought(400, 4) after a start of 500 and 3 means
// 100 coins spent and one can gained. With `btnStatus` 1 the bought card stays buyable, with 0 it
// becomes blocked.
json Bought(int coins, int cans, int btnStatus = 1) {
  return {{"status", "S"}, {"response_code", 1}, {"msg", "You got it!"}, {"popup_title", "PURCHASE SUCCESSFUL"},
          {"coin_balance", coins}, {"energy_balance", cans}, {"btn_status", btnStatus}};
}

class Store : public storetest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // GTEST_SKIP in the base only returns from the base's SetUp, so this must stop too: `nav` is
    // still null when there is no baked content.
    if (IsSkipped()) return;
    shop = nav->CheckAndGetScreen<ShopScreen>(ScreenName::ShopScreen);
    ASSERT_NE(shop, nullptr);
    // A list with one reply never runs out, so each later opening in a test gets this same
    // catalogue.
    replies["get_store_data"] = {Catalogue()};
    nav->ShowScreen(ScreenName::MainMenu);
    Frames(2);
  }
  // The message goes out before the screen is shown, so the scroll target is already set when it
  // opens; without a message the earlier target stands. The second spent here lets replies and
  // panels arrive, and it also counts against running countdowns.
  void Open(std::optional<ShopId> message = std::nullopt) {
    if (message) nav->SendMessageToScreen(ScreenName::ShopScreen, {std::any(*message)});
    nav->ShowScreen(ScreenName::ShopScreen);
    Seconds(1.f);
  }
  // `k` counts from 0 in reply order and must not be negative. An unknown category or an index
  // past the end gives nullptr, which callers have to check.
  ShopItems* Card(int category, int k) {
    auto it = shop->shopItem.find(category);
    if (it == shop->shopItem.end() || k >= static_cast<int>(it->second.list.size())) return nullptr;
    return it->second.list[static_cast<std::size_t>(k)].Get();
  }
  /// Blocked, coin icon and shine of a card as "blocked/coin/shine" flags (b, c, s or -).
  std::string Look(int category, int k) {
    ShopItems* card = Card(category, k);
    // A word in place of the flags makes a missing card fail the comparison readably instead of
    // crashing the test.
    if (!card) return "missing";
    return std::string(card->IsBlocked() ? "b" : "-") + (card->coinIcon->activeSelf() ? "c" : "-") +
           (card->shineGlowFx->activeSelf() ? "s" : "-");
  }
  // The assertion leaves only this helper when the card is missing; the calling test runs on.
  // Three frames let a scripted reply come back, so a toast can be up on return.
  void Tap(int category, int k) {
    ShopItems* card = Card(category, k);
    ASSERT_NE(card, nullptr);
    card->GetCustomButton()->onClick.Raise();
    Frames(3);
  }
  // The second after the answer gives the toast time to close and the new balances and card states
  // time to settle.
  void DismissToast() {
    popup->OnClick_Yes();
    Seconds(1.f);
  }

  ShopScreen* shop = nullptr;
};

TEST_F(Store, FillsEveryCategoryInReplyOrderAndBlocksWhatCannotBeBoughtNow) {
  // Set before the store opens, because the cards take their blocked state while they are filled.
  ads.available = false;
  Open();
  // Panels load on their own, so the order and the cards mean something only once none is
  // outstanding.
  ASSERT_EQ(shop->PendingPanels(), 0);
  // Panels stand in reply order whatever order their assets arrived in.
  std::vector<std::string> panels;
  for (tl::Transform* child : shop->shopFullContents->children()) panels.push_back(child->gameObject()->name());
  // The number in a panel's name is not the category id: both GRID categories, 3 and 4, use the
  // same panel.
  EXPECT_EQ(panels, (std::vector<std::string>{"1_FreeCoins_Panel", "3_Products_Panel_Flex", "3_Products_Panel_Flex",
                                              "4_Surfers_Panel1"}));
  struct Case {
    int category, card;
    const char* look;
  };
  const Case cases[] = {
      {1, 0, "b--"},  // an ad product while no ad can be shown
      {3, 0, "-c-"},  // coins, buyable, "VC"
      {3, 2, "b--"},  // "VC" but status 2: blocked, no coin icon
      {3, 3, "---"},  // no "VC"
      {3, 4, "b--"},  // the odd fifth, in the full-width row
      {4, 0, "b-s"},  // the coins category shines
      {5, 1, "-c-"},
  };
  for (const Case& c : cases) EXPECT_EQ(Look(c.category, c.card), c.look) << "category " << c.category << " card " << c.card;
  // Five products: four in the grid, the fifth in the full-width row; two: no row.
  ShopItems* fifth = Card(3, 4);
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(fifth->gameObject()->name(), "VerticalItem");
  EXPECT_TRUE(fifth->transform()->parent()->gameObject()->activeSelf());
  // Two levels up from a grid card is the panel part that also holds the "Vertical" row, which has
  // to be hidden for an even count.
  EXPECT_FALSE(Card(4, 0)->transform()->parent()->parent()->Find("Vertical")->gameObject()->activeSelf());
  // The label shows the reply's btn_txt; offer_txt is empty in each product here.
  EXPECT_EQ(Card(3, 1)->offer_Text->text, "BUY cans_3");
  EXPECT_EQ(shop->totalCoinsInShop->text, "500");
  EXPECT_EQ(shop->totalCansInShop->text, "3");

  // Reloaded with an ad to show, the first ad card can be bought.
  shop->DeviceBack();
  Seconds(1.f);
  ads.available = true;
  Open();
  EXPECT_EQ(Look(1, 0), "---");
  EXPECT_EQ(Look(1, 1), "b--") << "an ad product the server blocked stays blocked";
}

TEST_F(Store, BuyingCansWithCoinsCountsTheCansFliesThemAndRefreshesTheDashboardOnLeaving) {
  // The first request loses its connection and the second succeeds. The balances go from the
  // fixture's 500 coins and 3 cans to 400 and 4.
  replies["validate_inapp_purchase/android"] = {"fail", Bought(400, 4)};
  Open();
  Tap(3, 0);
  // The lost reply offers RETRY, which sends the same purchase again under the same id.
  ASSERT_TRUE(popup->isActive());
  popup->OnClick_Yes();
  Seconds(1.f);
  const auto ids = Sent("validate_inapp_purchase/android", "req_id");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_NE(ids[0], "<none>");
  EXPECT_EQ(Sent("validate_inapp_purchase/android", "product_id"), (std::vector<std::string>{"cans_1", "cans_1"}));
  EXPECT_EQ(Sent("validate_inapp_purchase/android", "type"), (std::vector<std::string>{"2", "2"}));

  EXPECT_EQ(Popup(), "PURCHASE SUCCESSFUL|You got it!");
  PressBack();
  EXPECT_EQ(Popup(), "PURCHASE SUCCESSFUL|You got it!") << "the toast waits for GOT IT";
  popup->OnClick_Yes();
  // Half a second is enough to store the balances but not to finish the fly-in, so the checks
  // below see it still running.
  Frames(30);
  // The wallet and both labels have the new balances; the cans count up from the old one.
  EXPECT_EQ(data->player_data().coin_balance, 400);
  EXPECT_EQ(data->player_data().energy, 4);
  EXPECT_EQ(shop->totalCoinsInShop->text, "400") << "energy purchases animate only the cans";
  EXPECT_EQ(nav->currentScreen(), ScreenName::CoinAnimationScreen);
  auto* fly = nav->CheckAndGetScreen<CoinAnimationb>(ScreenName::CoinAnimationScreen);
  ASSERT_NE(fly, nullptr);
  EXPECT_TRUE(fly->energyCanAnim);
  Seconds(3.f);
  EXPECT_EQ(shop->totalCansInShop->text, "4");
  EXPECT_EQ(nav->currentScreen(), ScreenName::ShopScreen) << "the fly-in closes itself";

  // Counted just before leaving, so that dashboard requests made earlier in the test do not
  // matter.
  const int dashboards = Requests("get_dashboarddetails");
  PressBack();
  Frames(5);
  EXPECT_EQ(Requests("get_dashboarddetails"), dashboards + 1);
  EXPECT_NE(nav->currentScreen(), ScreenName::ShopScreen);
}

TEST_F(Store, AdRewardsUnlockOneAfterAnotherAndAnAdClosedEarlyBuysNothing) {
  // The closing 0 is btn_status: the bought ad card becomes blocked. The coins rise from 500 to
  // 525 and the cans stay at 3.
  replies["validate_inapp_purchase/android"] = {Bought(525, 3, 0)};
  Open();
  ASSERT_EQ(Look(1, 0), "---");
  ASSERT_EQ(Look(1, 1), "b--");
  Tap(1, 0);
  DismissToast();
  EXPECT_EQ(Look(1, 0), "b--");
  // The purchase reply does not name free_2, and the catalogue sent it as blocked, so the screen
  // itself passes the turn to the next ad card.
  EXPECT_EQ(Look(1, 1), "---");
  EXPECT_EQ(ads.shown, 1);

  // The ad still plays, but its callback now reports false. The scripted ad calls back at once, so
  // the outcome is known within the tap.
  ads.reward = false;
  Tap(1, 1);
  EXPECT_EQ(Requests("validate_inapp_purchase/android"), 1) << "no reward, no request";
  EXPECT_TRUE(shop->allowBackBtn);
  EXPECT_EQ(Look(1, 1), "---");
}

TEST_F(Store, TheBackKeyWaitsForAPurchaseInFlight) {
  Open();
  // No reply is scripted for the purchase, so the fake client leaves the request open for the rest
  // of the test.
  Tap(3, 1);  // the reply is held
  shop->DeviceBack();
  Frames(3);
  EXPECT_EQ(nav->currentScreen(), ScreenName::ShopScreen);
}

TEST_F(Store, AGroupPurchaseBlocksThatProductInEveryCategory) {
  json reply = Bought(300, 3);
  // The ids lie in different categories, 5 and 3, and neither is the product being bought,
  // surfer_a.
  reply["grp_btns"] = {"surfer_b", "cans_3"};
  replies["validate_inapp_purchase/android"] = {reply};
  Open();
  Tap(5, 0);
  DismissToast();
  EXPECT_EQ(Look(5, 0), "-c-") << "btn_status 1 leaves the bought card";
  // A card blocked by a purchase keeps its coin icon, unlike one that arrives from the catalogue
  // with status 2, which reads "b--".
  EXPECT_EQ(Look(5, 1), "bc-");
  EXPECT_EQ(Look(3, 1), "bc-");
  EXPECT_EQ(Look(3, 0), "-c-");
}

// The explicit json::array keeps the lone product in a list: a single json value in braces may be
// copied instead of wrapped.
json OneCategory(int seconds) {
  return json::object({{"status", "S"}, {"shop", json::array({Category(1, "LIST", json::array({Product("free_1", 1, 1)}), seconds)})}});
}

TEST(StoreCountdown, ReadsInHoursAndMinutesFromAnHourOnElseInMinutesAndSeconds) {
  struct Case {
    int seconds;
    bool inHours;
    const char* text;
  };
  // 5400 s is 1 h and 1800 s left over, so "01h:30m". Hours do not roll over into days (90000 s
  // reads 25h), and a negative time reads as zero.
  for (const Case c : {Case{600, false, "10m:00s"}, Case{5400, true, "01h:30m"}, Case{3599, false, "59m:59s"},
                       Case{90000, true, "25h:00m"}, Case{-3, false, "00m:00s"}}) {
    EXPECT_EQ(StoreFeedback::Countdown(c.seconds, c.inHours), c.text) << c.seconds;
  }
}

TEST_F(Store, ACategoryCountdownRunsInItsHeaderAndOnlyARunningOneReloadsTheStore) {
  replies["get_store_data"] = {OneCategory(5400)};
  Open();
  ASSERT_NE(shop->shopPrefabParent.Get(), nullptr);
  // After one second 5399 s remain, which is 1 h 29 min 59 s; the seconds are dropped, not rounded
  // up.
  EXPECT_EQ(shop->shopPrefabParent->timer_Text->text, "01h:29m") << "a second has gone since it started";
  shop->DeviceBack();
  Seconds(1.f);

  // At zero the store loads again 3 s later; a countdown that is already over starts none.
  sent.clear();
  // The first load starts a 2 s countdown; the reload gets 0 and, as the last reply, would be
  // repeated for further loads.
  replies["get_store_data"] = {OneCategory(2), OneCategory(0)};
  Open();
  Seconds(2.f + ShopScreen::kReloadDelay + 1.f);
  EXPECT_EQ(Requests("get_store_data"), 2);
  // Longer than the reload delay, so a countdown wrongly started by the 0 would show up as a third
  // request.
  Seconds(6.f);
  EXPECT_EQ(Requests("get_store_data"), 2);
}

TEST_F(Store, LeavingCancelsAReloadThatIsDue) {
  replies["get_store_data"] = {OneCategory(1)};
  Open();
  // With the second spent in Open this is 2.5 s in. The countdown ended at about 1 s and the
  // reload is due at about 4 s, so the store is left during the delay.
  Seconds(1.5f);
  shop->DeviceBack();
  Seconds(ShopScreen::kReloadDelay + 1.f);
  EXPECT_EQ(Requests("get_store_data"), 1);
}

TEST_F(Store, TheBackgroundTilesItsPictureAndDriftsAHundredthOfItASecondOnBothAxes) {
  Open();
  tl::RawImage* bg = shop->bg_img.Get();
  ASSERT_NE(bg, nullptr);
  EXPECT_TRUE(bg->texture);
  const tl::RectF before = bg->uvRect;
  EXPECT_GT(before.w, 1.f);  // tiled, not stretched
  Seconds(2.f);
  // A hundredth per second over two seconds makes −0.02, and the tile counts in the rectangle's
  // size must not change with it.
  EXPECT_NEAR(bg->uvRect.x - before.x, -0.02f, 1e-4f);
  EXPECT_NEAR(bg->uvRect.y - before.y, -0.02f, 1e-4f);
  EXPECT_EQ(bg->uvRect.w, before.w);
}

TEST_F(Store, OpensOnTheCategoryTheMessageNames) {
  Open(ShopId::CoinsPack);
  EXPECT_EQ(shop->prevIndex, 2) << "the coins category is the third tab";
  shop->DeviceBack();
  Seconds(1.f);
  // 4 is what the first opening left behind: closing the screen does not reset the target.
  Open(static_cast<ShopId>(9));
  EXPECT_EQ(shop->shopScrollId, 4) << "a message outside the ids keeps the last target";
  // The tab the marker is on does nothing when tapped again.
  const int before = shop->prevIndex;
  shop->AutoScroll(4, before);
  EXPECT_EQ(shop->prevIndex, before);
}

TEST_F(Store, ARefusedCatalogueShowsTheServersWord) {
  replies["get_store_data"] = {json::object({{"status", "E"}, {"msg", "The store is closed."}})};
  Open();
  // The reply has no title, so "INFO" comes from the game while the text is the server's.
  EXPECT_EQ(Popup(), "INFO|The store is closed.");
  EXPECT_TRUE(shop->shopItem.empty());
}

}  // namespace
