// The mini store popup and the reward fly-in over the shipped lobby.
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/lobby/ui_controller.hpp"
#include "game/reward/coin_animationb.hpp"
#include "game/reward/reward_fly_in.hpp"
#include "game/screens/custom_button.hpp"
#include "game/store/mini_shop_manager.hpp"
#include "game/store/shop_items.hpp"
#include "tests/game/store/store_test_support.hpp"

namespace {

using nlohmann::json;

// One entry of the scripted catalogue. The id doubles as the title, so a failure message names the
// product; `type` is 1 for the product paid with an ad and 2 for the others here.
json Product(const std::string& id, int type) {
  return {{"product_id", id}, {"img", "http://127.0.0.1:9/img/" + id + ".png"}, {"title", id}, {"desc", ""},
          {"type", type}, {"btn_txt", "BUY"}, {"btn_status", 1}, {"btn_icon", "VC"}};
}

// Opens the popup over the main menu with a catalogue of three products and writes its callbacks
// down as text, so a test can check which were called, how often and in what order.
class MiniStore : public storetest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // A skip in the base SetUp ends only that function, so without this return the lines below
    // would use a lobby that was not set up.
    if (IsSkipped()) return;
    mini = MiniShopManager::instance;
    ASSERT_NE(mini, nullptr);
    menu = nav->CheckAndGetScreen<UIController>(ScreenName::MainMenu);
    ASSERT_NE(menu, nullptr);
    nav->ShowScreen(ScreenName::MainMenu);
    Frames(2);
    // The ad product comes last and therefore lands on the third card, the one in the row.
    replies["get_store_data"] = {
        json::object({{"status", "S"}, {"shop", json::array({Product("cans_1", 2), Product("cans_3", 2), Product("cans_ad", 1)})}})};
  }
  // Asks for the category and waits 1.5 s, long enough for the reply and the slide to the resting
  // place.
  void Open(int category) {
    mini->GetMiniStoreDetailsFromServer(
        category, [this](bool ok) { calls.push_back(ok ? "status true" : "status false"); },
        [this] { calls.push_back("cancel"); }, false);
    Seconds(1.5f);
  }
  // Gives null for a card that does not exist instead of reading past the list.
  ShopItems* Card(int k) {
    return k < static_cast<int>(mini->shopItem.list.size()) ? mini->shopItem.list[static_cast<std::size_t>(k)].Get()
                                                            : nullptr;
  }

  MiniShopManager* mini = nullptr;
  UIController* menu = nullptr;
  std::vector<std::string> calls;
};

TEST_F(MiniStore, OpensForEnergyFromTheRightAndForCoinsFromTheLeft) {
  struct Case {
    int category;
    const char* title;
    const char* picture;
    float fromSide;
  };
  for (const Case c : {Case{3, "NEED MORE ENERGY ?", "ui/icon_energy", 1.f}, Case{4, "NEED MORE COINS ?", "ui/icon_coin", -1.f}}) {
    tl::RectTransform* popupRect = mini->miniShopFullPopup.Get();
    // Both callbacks may be null; this test looks only at the popup itself.
    mini->GetMiniStoreDetailsFromServer(c.category, nullptr, nullptr, false);
    const float restX = 0.f;
    // Checked before a single frame has run, so the popup is still at its starting point:
    // +kSlideDistance for energy, -kSlideDistance for coins.
    EXPECT_FLOAT_EQ(popupRect->anchoredPosition().x, restX + c.fromSide * MiniShopManager::kSlideDistance);
    Seconds(1.5f);
    EXPECT_FLOAT_EQ(popupRect->anchoredPosition().x, restX);
    EXPECT_EQ(mini->titleTxt->text, c.title);
    EXPECT_EQ(mini->miniShopCharImage->spriteKey(), c.picture);
    // The second pass adds a second request, so only the latest one belongs to this category.
    EXPECT_EQ(Sent("get_store_data", "id").back(), std::to_string(c.category));
    // Closes the popup so that the second category slides in from the start again.
    mini->HidePopup();
    Frames(2);
  }
}

TEST_F(MiniStore, ShowsThreeProductsTwoInTheGridAndOneInTheRowAndIgnoresAnAdProduct) {
  // Must be set before the popup opens, as the card shows its blocker from then on.
  ads.available = false;
  Open(3);
  ASSERT_EQ(mini->shopItem.list.size(), 3u);
  EXPECT_EQ(Card(2)->gameObject()->name(), "VerticalItem");
  EXPECT_TRUE(Card(2)->IsBlocked()) << "no ad to show";
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(Card(k)->shineGlowFx->activeSelf());
  // Takes the blocker away so the tap gets through. The popup itself must then ignore the ad
  // product: no purchase request, and it stays open.
  Card(2)->DisableBlocker();
  Card(2)->GetCustomButton()->onClick.Raise();
  Frames(3);
  EXPECT_EQ(Requests("validate_inapp_purchase/android"), 0);
  EXPECT_TRUE(mini->isActive());
}

TEST_F(MiniStore, AnEnergyPurchaseCountsBothLobbyLabelsThenReportsTrueAndCloses) {
  // The reply brings the new balances, 400 coins and 4 cans, against labels that start at 500 and
  // 3.
  replies["validate_inapp_purchase/android"] = {json::object({{"status", "S"}, {"response_code", 1}, {"msg", "You got 1 Energy Can!"},
                                                               {"popup_title", "PURCHASE SUCCESSFUL"},
                                                               {"coin_balance", 400}, {"energy_balance", 4}})};
  menu->totalCoinsInLobby->text = "500";
  menu->totalCansInLobby->text = "3";
  Open(3);
  Card(0)->GetCustomButton()->onClick.Raise();
  EXPECT_TRUE(nav->isLoadingOpened()) << "the purchase shows the loading overlay";
  Card(1)->GetCustomButton()->onClick.Raise();  // the popup stands above the overlay: a second tap pays nothing
  Frames(5);
  // One request for the first card only; the tap on the second, made while the overlay was up,
  // left no trace.
  EXPECT_EQ(Sent("validate_inapp_purchase/android", "product_id"), std::vector<std::string>{"cans_1"});
  EXPECT_FALSE(nav->isLoadingOpened());
  EXPECT_NE(Sent("validate_inapp_purchase/android", "req_id").front(), "<none>");
  EXPECT_EQ(Popup(), "PURCHASE SUCCESSFUL|You got 1 Energy Can!");
  EXPECT_TRUE(calls.empty()) << "nothing is reported before GOT IT";
  popup->OnClick_Yes();
  // The result is reported only after the message is confirmed and the popup has closed.
  Seconds(1.f);
  EXPECT_EQ(calls, (std::vector<std::string>{"status true"}));
  EXPECT_FALSE(mini->isActive());
  EXPECT_FALSE(mini->gameObject()->activeSelf());
  // Gives the labels time to count to the new balances, which goes on after the store has closed.
  Seconds(2.5f);
  EXPECT_EQ(menu->totalCoinsInLobby->text, "400");
  EXPECT_EQ(menu->totalCansInLobby->text, "4");
  EXPECT_EQ(data->player_data().energy, 4);
}

TEST_F(MiniStore, ARefusedPurchaseReportsFalseOnceItsPopupIsClosed) {
  // The status is "S", and response_code 0 makes it a refusal; no balances come with it, so the
  // player's 500 coins must stay.
  replies["validate_inapp_purchase/android"] = {json::object(
      {{"status", "S"}, {"response_code", 0}, {"msg", "You don't have enough coins."}, {"popup_title", "PURCHASE FAILED"}})};
  Open(4);
  Card(0)->GetCustomButton()->onClick.Raise();
  Frames(5);
  EXPECT_EQ(Popup(), "PURCHASE FAILED|You don't have enough coins.");
  popup->OnClick_Yes();
  Seconds(1.f);
  EXPECT_EQ(calls, (std::vector<std::string>{"status false"}));
  EXPECT_FALSE(mini->isActive());
  EXPECT_EQ(data->player_data().coin_balance, 500);
}

TEST_F(MiniStore, ARefusedCatalogueThenTheCloseButtonCancelsExactlyOnce) {
  // Here the status itself is "E", so no products arrive at all.
  replies["get_store_data"] = {json::object({{"status", "E"}, {"msg", "Closed for now."}})};
  Open(4);
  EXPECT_EQ(Popup(), "INFO|Closed for now.");
  popup->OnClick_Yes();
  Seconds(1.f);
  EXPECT_TRUE(mini->isActive()) << "the popup stays open without products";
  mini->closeButton->onClick.Raise();
  Frames(2);
  // The refused catalogue reported nothing by itself, so the single entry comes from the close
  // button.
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel"}));
  EXPECT_FALSE(mini->isActive());
}

TEST_F(MiniStore, TheBackKeyClosesItAsACancelAndLeavesTheScreenUnderneath) {
  Open(4);
  PressBack();
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel"}));
  EXPECT_FALSE(mini->isActive());
  // One press closes only the popup; the menu below must not take the same key as well.
  EXPECT_EQ(nav->currentScreen(), ScreenName::MainMenu);
}

TEST_F(MiniStore, TheRunsContinueOfferHearsFalseWhenThePlayerCloses) {
  std::vector<bool> results;
  // This form takes a single result callback and has no separate cancel, so closing has to arrive
  // as false or the caller would wait without an answer.
  RunScreenServices::MiniStore().GetMiniStoreDetailsFromServer(3, [&](bool ok) { results.push_back(ok); });
  Seconds(1.5f);
  mini->HidePopup();
  EXPECT_EQ(results, std::vector<bool>{false});
}

// Starts on the main menu, so a test can tell when the fly-in overlay covers it and when it has
// closed again.
class RewardFlyIn : public storetest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    if (IsSkipped()) return;
    fly = nav->CheckAndGetScreen<CoinAnimationb>(ScreenName::CoinAnimationScreen);
    ASSERT_NE(fly, nullptr);
    nav->ShowScreen(ScreenName::MainMenu);
    Frames(2);
  }
  // The queue holds the objects at rest, so those in flight are the rest of the pool: an empty
  // coin queue means 20 - 0 = 20 flying.
  int Flying(const std::deque<tl::Ref<tl::GameObject>>& queue, int pool) const {
    return pool - static_cast<int>(queue.size());
  }

  CoinAnimationb* fly = nullptr;
};

TEST_F(RewardFlyIn, TwentyCoinsFlyFromAroundTheStartAndTheOverlayClosesItselfAfterTheLast) {
  const glm::vec3 from{100.f, 200.f, 0.f}, to{900.f, 650.f, 0.f};
  PlayRewardFlyIn(from, to, false);
  Frames(1);
  EXPECT_EQ(nav->currentScreen(), ScreenName::CoinAnimationScreen);
  EXPECT_EQ(Flying(fly->coinsQueue, 20), 20);
  for (tl::Transform* child : fly->transform()->children()) {
    // Leaves out children that are switched off or are not coins, such as the cans.
    if (!child->gameObject()->activeSelf() || child->gameObject()->name() != "Coin") continue;
    const glm::vec3 p = child->position();
    EXPECT_LE(std::abs(p.x - from.x), fly->spread + 60.f);  // a frame of flight at most
  }
  // The back key does nothing while coins are in flight.
  PressBack();
  EXPECT_EQ(nav->currentScreen(), ScreenName::CoinAnimationScreen);
  // Even the slowest coin has landed by now; the small extra covers rounding to whole frames.
  Seconds(fly->maxAnimDuration + 0.05f);
  EXPECT_EQ(Flying(fly->coinsQueue, 20), 0);
  EXPECT_EQ(nav->currentScreen(), ScreenName::CoinAnimationScreen) << "it waits 0.2 s after the last arrival";
  Seconds(CoinAnimationb::kCloseDelay + 0.1f);
  EXPECT_EQ(nav->currentScreen(), ScreenName::MainMenu);
}

TEST_F(RewardFlyIn, TenCansFlyAndTheBackKeyClosesACanFlightAtOnce) {
  // The last argument picks cans, which have a pool of their own with ten objects; the coin queue
  // must stay full.
  PlayRewardFlyIn({0.f, 0.f, 0.f}, {500.f, 500.f, 0.f}, true);
  Frames(2);
  EXPECT_EQ(Flying(fly->canQueue, 10), 10);
  EXPECT_EQ(Flying(fly->coinsQueue, 20), 0);
  PressBack();
  EXPECT_EQ(nav->currentScreen(), ScreenName::MainMenu);
}

TEST_F(RewardFlyIn, AFlightEndingAfterTheOverlayClosedDoesNotCloseTheNextScreen) {
  PlayRewardFlyIn({0.f, 0.f, 0.f}, {500.f, 500.f, 0.f}, true);
  Frames(2);
  PressBack();  // cans: closes at once, the cans still fly
  nav->ShowScreen(ScreenName::ShopScreen);
  // Long enough for the cans still in the air to land. Their arrival must not close the shop that
  // has opened in the meantime.
  Seconds(2.f);
  EXPECT_EQ(nav->currentScreen(), ScreenName::ShopScreen);
}

TEST_F(RewardFlyIn, ASecondFlightTakesOnlyTheCoinsAtRest) {
  PlayRewardFlyIn({0.f, 0.f, 0.f}, {500.f, 500.f, 0.f}, false);
  // Just past the shortest flight, so some coins are back and others are still under way. The two
  // ASSERTs make sure of that mix, without which the final check would prove little.
  Seconds(fly->minAnimDuration + 0.05f);
  const int resting = static_cast<int>(fly->coinsQueue.size());
  ASSERT_GT(resting, 0);
  ASSERT_LT(resting, 20);
  fly->Show();
  // All 20 are in the air again: the new flight took the resting coins and left the others on
  // their way.
  EXPECT_EQ(Flying(fly->coinsQueue, 20), 20);
}

}  // namespace
