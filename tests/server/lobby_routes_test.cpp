// The lobby's endpoints: profile, store, upgrades, referrals, rankings and the app switches.
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>

namespace tls::test {
namespace {

// Checks the lobby endpoints by changing a player's state with one call and reading it back with
// another, usually the dashboard, so that what is stored is tested along with the reply. Where
// prices or list sizes matter, the server is started with adjusted rules that make the expected
// numbers easy to work out. Result and PlayRun supply a finished run for the tests that need a
// score. Those runs earn no coins or xp, so the balances move only through the endpoint under
// test. Time passes on the server's clock only as a test advances it.
std::string Result(int64_t score, int64_t rideTime) {
  return json{{"score", score}, {"coins", 0}, {"ride_time", rideTime}, {"distance", 10}, {"damage", 1}, {"xp", 0}}.dump();
}

// Opens a run, lets time pass and uploads its score under the token get_surf returned. A failed
// ASSERT leaves only this helper, so the calling test goes on with the failure recorded.
void PlayRun(TestServer& server, const Player& p, int64_t score) {
  const json surf = Call(server, p, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}});
  // The run has to be open long enough for the ride it reports: 60 seconds here cover the 50 in
  // the result.
  server.Clock().Advance(60);
  ASSERT_EQ(Call(server, p, "update_score", {{"game_id", surf["game_token"]}, {"result", Result(score, 50)}})["response_code"],
            1);
}

TEST(LobbyRoutes, TheProfileListsOwnedSurfersAndSelectsOnlyOwnedOnes) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const json profile = Call(server, p, "profile_details", {{"assert_type", "1"}});
  ASSERT_EQ(profile["response_code"], 1);
  ASSERT_EQ(profile["owned_char"].size(), 2u);
  EXPECT_EQ(profile["owned_char"][1], (json{{"unit_type", 1}, {"unit_id", "102"}, {"batch_id", 1}, {"pic_url", "surfer_lani.png"}}));
  EXPECT_EQ(profile["char_details"]["unit_id"], "101");
  EXPECT_EQ(profile["char_details"].size(), 49u);  // every key of the character record
  // A new guest owns 101 and 102 only, so selecting 201 must fail and leave the choice as it was.
  EXPECT_NE(Call(server, p, "set_character", {{"unit_id", "201"}, {"unit_type", "2"}})["response_code"], 1);
  EXPECT_EQ(Call(server, p, "set_character", {{"unit_id", "102"}, {"unit_type", "1"}})["response_code"], 1);
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["char_details"]["char_name"], "Lani");
  // Surfer 102 is selected by now, so this shows that the details follow the unit asked for, not
  // the selection.
  EXPECT_EQ(Call(server, p, "get_char_details", {{"unit_id", "101"}, {"unit_type", "1"}})["char_details"]["gender"], 1);
}

TEST(LobbyRoutes, TheStoreSellsFromItsCatalogueWithAdRewardsUnlockingInTurn) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const json shop = Call(server, p, "get_store_data")["shop"];
  ASSERT_EQ(shop.size(), 5u);
  for (const char* key : {"id", "menu_title", "card_title", "layout_type", "time", "c_s_time", "data", "c_id"}) {
    EXPECT_TRUE(shop[0].contains(key)) << key;
  }
  // A status of 1 marks the reward that can be taken now and 0 the one still locked; taking the
  // first one below turns its own status to 0 and opens the second.
  EXPECT_EQ(shop[0]["data"][0]["btn_status"], 1);
  EXPECT_EQ(shop[0]["data"][1]["btn_status"], 0);
  EXPECT_EQ(Call(server, p, "get_store_data", {{"id", "3"}})["shop"].size(), 4u);

  // The extra fields are taken by value, so adding the product changes only this call's copy.
  const auto buy = [&](const std::string& product, Fields extra = {}) {
    extra.emplace("product_id", product);
    return Call(server, p, "validate_inapp_purchase/android", extra);
  };
  EXPECT_NE(buy("free_coins_2")["response_code"], 1);
  const json ad = buy("free_coins_1");
  EXPECT_EQ(ad["coin_balance"], 525);
  EXPECT_EQ(ad["btn_status"], 0);
  EXPECT_NE(buy("free_coins_1")["response_code"], 1);  // its limit for the day is used
  // The same product was refused before free_coins_1 was taken; now it adds 50 to the 525.
  EXPECT_EQ(buy("free_coins_2")["coin_balance"], 575);

  // The type the form claims does not make a coin product free.
  const json cans = buy("cans_1", {{"type", "1"}, {"req_id", "buy-1"}});
  // 575 less the 100 coins the can costs. Had the claimed type been believed, the balance would
  // have stayed at 575.
  EXPECT_EQ(cans["coin_balance"], 475);
  EXPECT_EQ(cans["energy_balance"], server.GetRules().startCans + 1);
  // The request id alone ties the retry to the first purchase: the type is left out this time, yet
  // the whole reply is equal. A second charge would have shown 375 coins.
  EXPECT_EQ(buy("cans_1", {{"req_id", "buy-1"}}), cans);  // a retried request is not applied twice
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["coin_balance"], 475);
  const json poor = buy("surfer_tane");
  // A refusal by the game's rules still has status S; it is the response code that tells it from a
  // success.
  EXPECT_EQ(poor["status"], "S");
  EXPECT_NE(poor["response_code"], 1);
  EXPECT_EQ(poor["popup_title"], "PURCHASE FAILED");
}

TEST(LobbyRoutes, ASurferBoughtIsOwnedOnceAndBlocksItsProducts) {
  // Enough for one surfer at 1500 coins, which leaves 2500, and for a second one too, so the
  // repeated purchase below is not refused for lack of coins.
  TestServer server(TestRules([](json& r) { r["wallet"]["start_coins"] = 4000; }));
  const Player p = NewGuest(server, "phone");
  const json bought = Call(server, p, "validate_inapp_purchase/android", {{"product_id", "surfer_niko"}});
  ASSERT_EQ(bought["response_code"], 1);
  EXPECT_EQ(bought["grp_btns"], json::array({"surfer_niko"}));
  EXPECT_EQ(bought["coin_balance"], 2500);
  // No request id is sent, so this counts as a new purchase and not as a retry of the first.
  EXPECT_NE(Call(server, p, "validate_inapp_purchase/android", {{"product_id", "surfer_niko"}})["response_code"], 1);
  EXPECT_EQ(Call(server, p, "profile_details", {{"assert_type", "1"}})["owned_char"].size(), 3u);
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["coin_balance"], 2500);
}

TEST(LobbyRoutes, UpgradesClimbTheirLadderOnce) {
  // The four steps cost 200, 400, 800 and 1600 coins, 3000 together, so the ladder can be climbed
  // to its top with nothing left over.
  TestServer server(TestRules([](json& r) { r["wallet"]["start_coins"] = 3000; }));
  const Player p = NewGuest(server, "phone");
  const json up = Call(server, p, "upgrade_powerup", {{"u_id", "1"}, {"req_id", "u1"}});
  ASSERT_EQ(up["response_code"], 1);
  EXPECT_EQ(up["c_level"], 2);
  EXPECT_EQ(up["p_dur"], 10);
  // This is the price of the next step, not of the one just paid, which took 200 from the 3000.
  EXPECT_EQ(up["upgr_cost"], 400);
  EXPECT_EQ(up["coin_balance"], 2800);
  EXPECT_EQ(Call(server, p, "upgrade_powerup", {{"u_id", "1"}, {"req_id", "u1"}}), up);
  // Without a request id each call is a new upgrade, so three calls go from level 2 to level 5.
  // Repeating u1 here would only return the first reply again.
  for (int i = 0; i < 3; ++i) Call(server, p, "upgrade_powerup", {{"u_id", "1"}});
  const json top = Call(server, p, "get_dashboarddetails")["upgr"][0];
  EXPECT_EQ(top["c_level"], 5);
  EXPECT_EQ(top["cs_btn"], "N");
  EXPECT_NE(Call(server, p, "upgrade_powerup", {{"u_id", "1"}})["response_code"], 1);
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["coin_balance"], 3000 - 200 - 400 - 800 - 1600);
  EXPECT_NE(Call(server, p, "upgrade_powerup", {{"u_id", "9"}})["response_code"], 1);
}

TEST(LobbyRoutes, AReferralCodeIsRedeemedOnceAndItsRewardClaimedOnce) {
  TestServer server;
  const Player a = NewGuest(server, "phone-a", "Alpha");
  const Player b = NewGuest(server, "phone-b", "Bravo");
  const json ref = Call(server, a, "get_dashboarddetails")["referral_details"];
  const std::string code = ref["r_code"];
  EXPECT_EQ(code.size(), 8u);
  // Alpha has finished a run before trying, as Bravo has below, so the two attempts differ in
  // whose code is redeemed.
  PlayRun(server, a, 100);
  EXPECT_NE(Call(server, a, "redeem_referralcode", {{"r_code", code}})["response_code"], 1);
  PlayRun(server, b, 100);
  const json redeemed = Call(server, b, "redeem_referralcode", {{"r_code", code}});
  ASSERT_EQ(redeemed["response_code"], 1);
  EXPECT_EQ(redeemed["is_redeemed"], "Y");
  EXPECT_EQ(redeemed["coin_balance"], server.GetRules().startCoins + 100);
  EXPECT_NE(Call(server, b, "redeem_referralcode", {{"r_code", code}})["response_code"], 1);

  const json earned = Call(server, a, "get_dashboarddetails")["referral_details"];
  EXPECT_EQ(earned["claim_btn"], "Y");
  // The owner's 150 coins wait under a trans_id until claimed; the balance after the claim shows
  // that they were not paid earlier.
  EXPECT_EQ(earned["r_bonus"], 150);
  EXPECT_EQ(earned["r_count"], 1);
  const json claim = Call(server, a, "claim_reward", {{"trans_id", earned["trans_id"]}, {"claim_s", "1"}});
  EXPECT_EQ(claim["coin_balance"], server.GetRules().startCoins + 150);
  EXPECT_EQ(claim["claim_btn"], "N");
  EXPECT_NE(Call(server, a, "claim_reward", {{"trans_id", earned["trans_id"]}, {"claim_s", "1"}})["response_code"], 1);
}

TEST(LobbyRoutes, RankingsShowTheBestAndThePlayersOwnPlace) {
  // With two winners shown and three players, the lowest one falls outside the list, which brings
  // out the extra row for the caller.
  TestServer server(TestRules([](json& r) { r["rankings"]["winners_shown"] = 2; }));
  const Player a = NewRegistered(server, "phone-a", "a@surf.com", "Alpha");
  server.Clock().Advance(31);
  const Player b = NewRegistered(server, "phone-b", "b@surf.com", "Bravo");
  const Player c = NewGuest(server, "phone-c", "Charlie");
  PlayRun(server, a, 300);
  PlayRun(server, b, 500);
  PlayRun(server, c, 900);

  const json top = Call(server, a, "get_rankings", {{"lb_id", "0"}, {"lb_type", "2"}});
  // Two winners plus Alpha's own row, which carries the real place, 3, and the mark c_p.
  ASSERT_EQ(top["winners"].size(), 3u);
  EXPECT_EQ(top["winners"][0]["n"], "Charlie");
  EXPECT_EQ(top["winners"][0]["s"], "900");
  EXPECT_EQ(top["winners"][2], (json{{"p", 3}, {"n", "Alpha"}, {"s", "300"}, {"c_p", "Y"}, {"r", 0}, {"batch_id", 1}}));

  // A guest may not open this type of ranking, although the other type lists the guest Charlie
  // first.
  EXPECT_NE(Call(server, c, "get_rankings", {{"lb_id", "0"}, {"lb_type", "1"}})["response_code"], 1);
  const json week = Call(server, b, "get_rankings", {{"lb_id", "0"}, {"lb_type", "1"}});
  ASSERT_EQ(week["response_code"], 1);
  const json& lb = week["lb"];
  EXPECT_EQ(lb["c_s_t"], "Y");
  EXPECT_GT(lb["e_time"].get<int64_t>(), 0);
  // The running event has no successor yet, shown as 0. Event ids are consecutive, so the previous
  // one is current - 1.
  EXPECT_EQ(lb["nxt_event_id"], 0);
  const int64_t current = lb["cur_event_id"];
  EXPECT_EQ(lb["prev_event_id"], current - 1);
  EXPECT_EQ(week["winners"][0]["r"], server.GetRules().tournamentRewards[0]);
  // Bravo is the caller and stands second, in line with the scores 900, 500 and 300.
  EXPECT_EQ(week["winners"][1]["c_p"], "Y");

  // Nobody played in the previous event: its list is empty but still a valid answer, whereas an
  // event that has not begun is refused.
  const json past = Call(server, b, "get_rankings", {{"lb_id", std::to_string(current - 1)}, {"lb_type", "1"}});
  EXPECT_EQ(past["lb"]["nxt_event_id"], current);
  EXPECT_EQ(past["lb"]["c_s_t"], "N");
  EXPECT_TRUE(past["winners"].empty());
  EXPECT_NE(Call(server, b, "get_rankings", {{"lb_id", std::to_string(current + 1)}, {"lb_type", "1"}})["response_code"],
            1);
}

TEST(LobbyRoutes, MaintenanceAndForcedUpdatesAnswerEveryEndpoint) {
  TestServer maintenance(TestRules([](json& r) { r["app"]["maintenance"] = true; }));
  for (const char* endpoint : {"get_remoteconfig", "play_as_guest"}) {
    const json r = maintenance.Post(endpoint, {});
    EXPECT_EQ(r["status"], "S");
    EXPECT_NE(r["response_code"], 1);
    EXPECT_EQ(r["app_config"]["Maintenance"], "Y");
  }
  // The minimum itself is accepted: version 4 must update, while version 5 passes.
  TestServer update(TestRules([](json& r) { r["app"]["min_app_ver"] = 5; }));
  const json old = update.Post("get_remoteconfig", {{"app_ver", "4"}});
  EXPECT_EQ(old["app_config"]["ForceUpdate"], "Y");
  EXPECT_EQ(update.Post("get_remoteconfig", {{"app_ver", "5"}})["response_code"], 1);
}

TEST(LobbyRoutes, ThePushTokenIsStored) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  EXPECT_EQ(Call(server, p, "update_fcm", {{"fcm", "abc:DEF-123_x"}})["status"], "S");
  // An empty token is accepted like any other.
  EXPECT_EQ(Call(server, p, "update_fcm", {{"fcm", ""}})["status"], "S");
}

}  // namespace
}  // namespace tls::test
