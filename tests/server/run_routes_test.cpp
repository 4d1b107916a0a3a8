// Runs: get_surf, the continue's energy cans, update_score taken exactly once, and the mission
// progress a run reports.
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

namespace tls::test {
namespace {

// Follows runs through the server: get_surf opens one and returns its token, the test advances the
// clock, and update_score sends the result back with that token as game_id. Result builds the JSON
// text of an upload and Surf does the opening step. The clock has to be moved before an upload
// that should succeed, because the reported ride is checked against the time the run has been
// open. Balances, energy, board damage and missions are then read back through other endpoints,
// which shows what was really stored. Refusals are recognised by the response code, since their
// status is still S.
std::string Result(int64_t score, int64_t coins, int64_t rideTime, int64_t distance, int64_t damage, int64_t xp) {
  return json{{"score", score}, {"coins", coins}, {"ride_time", rideTime}, {"distance", distance}, {"damage", damage},
              {"xp", xp}}
      .dump();
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. Without a token in
// the reply it returns an empty string, and the caller's next request then fails visibly.
std::string Surf(TestServer& server, const Player& p, const std::string& unit = "101") {
  const json r = Call(server, p, "get_surf", {{"unit_id", unit}, {"unit_type", "1"}});
  EXPECT_EQ(r["response_code"], 1) << r.dump();
  return r.value("game_token", "");
}

TEST(RunRoutes, GetSurfOpensARunWithTheGamesKeys) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const json r = Call(server, p, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}});
  ASSERT_EQ(r["response_code"], 1);
  for (const char* key : {"game_token", "ded_value", "h_score", "l_dist", "e_t", "c_energy", "missions", "coin_balance"}) {
    EXPECT_TRUE(r.contains(key)) << key;
  }
  // In whole numbers 40 * 6 / 10 is 24, so the expected value is 54 * 60 = 3240.
  EXPECT_EQ(r["e_t"], (30 + 40 * 6 / 10) * 60);
  ASSERT_EQ(r["missions"].size(), 2u);
  const json& mission = r["missions"][0]["missions"][0];
  for (const char* key : {"t_param", "m_txt", "reward", "t_v", "p_v", "p_p", "icon", "btn_status", "mode", "trans_id",
                          "mission_id", "tracking_source"}) {
    EXPECT_TRUE(mission.contains(key)) << key;
  }
  EXPECT_EQ(mission["t_param"]["Collectables"]["types"]["1"]["count"], 100);
  // A new guest does not own this surfer, so no run may be opened with it.
  EXPECT_NE(Call(server, p, "get_surf", {{"unit_id", "201"}, {"unit_type", "2"}})["response_code"], 1);
}

// A reply as sent, keys in the order the server wrote them.
nlohmann::ordered_json OrderedCall(TestServer& server, const Player& p, const std::string& endpoint, Fields fields) {
  // The common fields are added by hand because this helper sends the form itself: it needs the
  // body as raw text to see the order of its keys.
  fields.insert({{"aid", p.aid}, {"email_id", ""}, {"app_ver", "1"}, {"device_id", p.device}, {"platform", "1"}});
  const httplib::Params params(fields.begin(), fields.end());
  // The result field is JSON text, so it has to be encoded before it can travel as a form value.
  const auto [status, body] = server.PostRaw("/" + endpoint, httplib::detail::params_to_query_str(params), p.token);
  EXPECT_EQ(status, 200);
  // The ordered type keeps the keys as they stand in the text, where plain json would sort them.
  // The last argument turns off exceptions, so a body that is not JSON gives a discarded value
  // instead of ending the test.
  return nlohmann::ordered_json::parse(body, nullptr, false);
}

// Returns the top-level keys in their order and reports a null under any of them, the sign of a
// part that was put in place early and never filled. Nested objects need a call of their own, as
// r_scr gets below.
std::vector<std::string> KeysWithValues(const nlohmann::ordered_json& reply) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : reply.items()) {
    EXPECT_FALSE(value.is_null()) << key;
    keys.push_back(key);
  }
  return keys;
}

TEST(RunRoutes, RunRepliesKeepTheirKeysInOrderWithEveryValueFilled) {
  // Parts of these replies are made before the transaction and filled in inside it.
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const std::vector<std::string> done = {"status", "msg", "response_code"};
  const std::vector<std::string> shared = {"app_config", "user_settings"};
  // Puts a reply's own keys between the three that open it and the two that close it, the order
  // expected of both endpoints.
  const auto with = [&](std::vector<std::string> own) {
    own.insert(own.begin(), done.begin(), done.end());
    own.insert(own.end(), shared.begin(), shared.end());
    return own;
  };
  // One upload and what its reply must show: the xp sent, then the expected message, level and xp.
  struct Upload {
    int64_t xp;
    const char* msg;
    int level;
    // The xp counted from the start of the current level, not the total: 30 + 200 = 230, less the
    // 100 of the first level, leaves 130.
    int64_t inLevel;
  };
  // 30 xp stays within the first level (100); 200 more crosses it.
  for (const Upload& u : {Upload{30, "Run saved.", 1, 30}, Upload{200, "Level up!", 2, 130}}) {
    const auto surf = OrderedCall(server, p, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}});
    ASSERT_EQ(surf["response_code"], 1) << surf.dump();
    EXPECT_EQ(KeysWithValues(surf), with({"game_token", "ded_value", "h_score", "l_dist", "e_t", "c_energy", "missions",
                                          "coin_balance"}));
    server.Clock().Advance(120);
    const auto r = OrderedCall(server, p, "update_score",
                               {{"game_id", surf["game_token"]}, {"result", Result(1000, 10, 100, 500, 1, u.xp)}});
    EXPECT_EQ(r["msg"], u.msg);
    EXPECT_EQ(KeysWithValues(r), with({"relaunch", "r_scr"}));
    EXPECT_EQ(KeysWithValues(r["r_scr"]), (std::vector<std::string>{"xp_level", "c_xp", "t_xp", "p_p", "d_xp", "energy",
                                                                     "damage", "xp_add"}));
    EXPECT_EQ(r["r_scr"]["xp_level"], u.level);
    EXPECT_EQ(r["r_scr"]["c_xp"], u.inLevel);
    EXPECT_EQ(r["r_scr"]["xp_add"], u.xp);
  }
}

TEST(RunRoutes, GetSurfShowsTheStoredMissionStatesAndStartsThoseOfANewDay) {
  // get_surf reads the mission lists after its run is committed; states of a period just begun
  // are created first, and what it shows is what is stored.
  TestServer server;
  const Player p = NewGuest(server, "phone");
  // Reading the lists this way also opens a new run each time, which must not disturb the mission
  // states.
  const auto surfLists = [&] { return Call(server, p, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}})["missions"]; };
  // The trans_id names the stored state, so comparing it tells whether a state was kept or created
  // anew, even where the mission's text is the same.
  const auto transId = [](const json& lists, int list) { return lists[list]["missions"][0].value("trans_id", ""); };
  const json first = surfLists();  // the account's first lists: created here
  ASSERT_EQ(first.size(), 2u);
  ASSERT_FALSE(transId(first, 0).empty());
  const json again = surfLists();
  EXPECT_EQ(again, first);
  // A second endpoint has to report the very same states, so get_surf cannot be showing lists that
  // were never stored.
  EXPECT_EQ(Call(server, p, "get_missions")["missions"], first);

  server.Clock().Advance(86400);  // Tuesday: a new daily list, the same weekly one
  const json tuesday = surfLists();
  EXPECT_NE(transId(tuesday, 0), transId(first, 0));
  EXPECT_EQ(transId(tuesday, 1), transId(first, 1));
  EXPECT_EQ(Call(server, p, "get_missions")["missions"], tuesday);
}

TEST(RunRoutes, RunTokensAreHexAndSortInTheOrderRunsOpen) {
  // Later runs sort after earlier ones, so each new run is written at the end of the runs' index.
  TestServer server;
  const Player p = NewGuest(server, "phone");
  std::vector<std::string> tokens;
  // The test clock is not advanced between these runs, so the order must hold even for runs opened
  // at the same moment.
  for (int i = 0; i < 3; ++i) tokens.push_back(Surf(server, p));
  for (const std::string& t : tokens) {
    EXPECT_EQ(t.size(), 32u);
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
  }
  // Strings compare character by character; with equal lengths and lowercase hex digits this is
  // also the order of the numbers.
  EXPECT_LT(tokens[0], tokens[1]);
  EXPECT_LT(tokens[1], tokens[2]);
}

TEST(RunRoutes, ARepeatedResultIsAnsweredTheSameAndCreditedOnce) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const std::string game = Surf(server, p);
  server.Clock().Advance(120);
  // Kept as one value so that the second upload repeats the first field for field, as a client
  // would after losing the reply.
  const Fields upload{{"game_id", game}, {"result", Result(5000, 40, 100, 900, 1, 30)}, {"onboarding", "Y"}};
  const json first = Call(server, p, "update_score", upload);
  ASSERT_EQ(first["response_code"], 1) << first.dump();
  EXPECT_EQ(first["relaunch"], "N");
  EXPECT_EQ(first["r_scr"]["xp_add"], 30);
  EXPECT_EQ(first["r_scr"]["energy"], 90);
  EXPECT_EQ(first["r_scr"]["damage"], 5);
  const json second = Call(server, p, "update_score", upload);
  EXPECT_EQ(second["r_scr"], first["r_scr"]);
  EXPECT_EQ(second["response_code"], 1);

  const json dash = Call(server, p, "get_dashboarddetails");
  // 40 coins and not 80, and 30 xp and not 60: the repeat returned the earlier outcome without
  // paying again.
  EXPECT_EQ(dash["coin_balance"], server.GetRules().startCoins + 40);
  EXPECT_EQ(dash["char_details"]["c_xp"], 30);
  EXPECT_EQ(dash["onboarding"], "N");
  const std::string next = Surf(server, p);
  server.Clock().Advance(120);
  // A lower score still pays and lengthens the longest ride; the best stays.
  ASSERT_EQ(Call(server, p, "update_score", {{"game_id", next}, {"result", Result(100, 10, 100, 1200, 1, 1)}})
                ["response_code"],
            1);
  // Each record is kept by itself: the best score stays 5000 although the last run made 100, the
  // longest ride grows from 900 to 1200, and the coins add up to 40 + 10.
  const json after = Call(server, p, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}});
  EXPECT_EQ(after["h_score"], 5000);
  EXPECT_EQ(after["l_dist"], 1200);
  EXPECT_EQ(after["coin_balance"], server.GetRules().startCoins + 50);
}

TEST(RunRoutes, UnknownForeignAndImplausibleResultsAreFinalRefusals) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const Player other = NewGuest(server, "tablet");
  const std::string game = Surf(server, p);
  server.Clock().Advance(100);
  const std::string good = Result(1000, 10, 60, 500, 1, 10);
  // The first round sends a run id that does not exist, the second sends the first player's run as
  // the other player. The result is a plausible one, so only the id can be the reason for the
  // refusal.
  for (const std::string& id : {std::string("no-such-run"), game}) {
    const json r = Call(server, id == game ? other : p, "update_score", {{"game_id", id}, {"result", good}});
    EXPECT_EQ(r["status"], "S");
    EXPECT_NE(r["response_code"], 1);
  }
  // The rows with a number out of range change one figure and keep the rest plausible for a 60
  // second ride in a run open for 100. They come to 961 in distance, 131 seconds of riding, 351
  // coins and 231 xp. Damage must be 1 or 2, so 0 and 3 are both refused. The row that is too
  // large is valid JSON followed by spaces, which leaves its length as the only fault.
  const std::pair<const char*, std::string> implausible[] = {
      {"damage 0", Result(100, 1, 60, 100, 0, 1)},
      {"damage 3", Result(100, 1, 60, 100, 3, 1)},
      {"too far", Result(100, 1, 60, 16 * 60 + 1, 1, 1)},
      {"longer than the run", Result(100, 1, 100 + 31, 100, 1, 1)},
      {"too many coins", Result(100, 5 * 60 + 51, 60, 100, 1, 1)},
      {"too much xp", Result(100, 1, 60, 100, 1, 3 * 60 + 51)},
      {"negative", Result(-1, 1, 60, 100, 1, 1)},
      {"not json", "score=1"},
      {"a key missing", R"({"score":1,"coins":1,"ride_time":60,"distance":1,"damage":1})"},
      {"a string", R"({"score":"1","coins":1,"ride_time":60,"distance":1,"damage":1,"xp":1})"},
      {"too large", Result(100, 1, 60, 100, 1, 1) + std::string(2000, ' ')},
      {"a control character", "{\"score\":1\x01}"},
  };
  for (const auto& [name, result] : implausible) {
    // Each row needs a run of its own, because a refused result uses the run up.
    const std::string run = Surf(server, p);
    server.Clock().Advance(100);
    const json r = Call(server, p, "update_score", {{"game_id", run}, {"result", result}});
    EXPECT_EQ(r["status"], "S") << name;
    EXPECT_NE(r["response_code"], 1) << name;
    // A good result for the same run comes too late: the first refusal was final, so a client
    // cannot try figures until one passes.
    EXPECT_NE(Call(server, p, "update_score", {{"game_id", run}, {"result", good}})["response_code"], 1) << name;
  }
  // None of the refused uploads, nor the good ones sent after them, paid a coin.
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["coin_balance"], server.GetRules().startCoins);
}

TEST(RunRoutes, ANewRunEndsTheOpenOne) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const std::string first = Surf(server, p);
  Surf(server, p);
  // Enough time passes for the 60 second ride, so the refusal comes from the second run having
  // replaced the first.
  server.Clock().Advance(100);
  EXPECT_NE(Call(server, p, "update_score", {{"game_id", first}, {"result", Result(1, 1, 60, 1, 1, 1)}})["response_code"],
            1);
}

TEST(RunRoutes, TheContinueIsPaidOncePerRunAndNeverBelowZero) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const std::string game = Surf(server, p);
  const json paid = Call(server, p, "energy_can_deduct", {{"game_id", game}});
  EXPECT_EQ(paid["energy_balance"], server.GetRules().startCans - 1);
  // Paying again for the same run succeeds but takes no second can.
  EXPECT_EQ(Call(server, p, "energy_can_deduct", {{"game_id", game}})["energy_balance"], server.GetRules().startCans - 1);
  // One can is already spent, so the loop starts at 1 and uses up the rest. Each turn opens a new
  // run, since a run pays only once.
  for (int i = 1; i < server.GetRules().startCans; ++i) Call(server, p, "energy_can_deduct", {{"game_id", Surf(server, p)}});
  const json broke = Call(server, p, "energy_can_deduct", {{"game_id", Surf(server, p)}});
  EXPECT_EQ(broke["status"], "S");
  EXPECT_NE(broke["response_code"], 1);
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["energy_balance"], 0);
}

TEST(RunRoutes, EmptyEnergyOrABrokenBoardRefusesTheRunUntilMended) {
  // One run now drains all the energy and damages the board heavily, so both reasons for a refusal
  // are present after a single upload.
  TestServer server(TestRules([](json& r) {
    r["runs"]["energy_per_run"] = 100;
    r["runs"]["damage_per_run"] = 60;
  }));
  const Player p = NewGuest(server, "phone");
  const std::string game = Surf(server, p);
  server.Clock().Advance(100);
  // The result reports damage 2; twice 60 would be 120, but the board's damage stops at 100.
  ASSERT_EQ(Call(server, p, "update_score", {{"game_id", game}, {"result", Result(10, 1, 60, 10, 2, 1)}})["r_scr"]["damage"],
            100);
  // Energy and board both stand in the way here, and energy is named first; the board's message
  // appears only once the energy is restored.
  EXPECT_EQ(Call(server, p, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}})["msg"],
            "ENERGIZE your Surfer/select different Surfer");
  const json energized = Call(server, p, "use_energy", {{"unit_id", "101"}, {"unit_type", "1"}});
  EXPECT_EQ(energized["char_energy"], 100);
  EXPECT_EQ(energized["energy_balance"], server.GetRules().startCans - 1);
  EXPECT_EQ(Call(server, p, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}})["msg"],
            "Kindly REPAIR your Surf Board to Surf");
  const json repaired = Call(server, p, "repair_board", {{"unit_id", "101"}, {"unit_type", "1"}});
  EXPECT_EQ(repaired["damage"], 0);
  // The run earned 1 coin, and the repair costs 2 coins for each of the 100 points of damage.
  EXPECT_EQ(repaired["coin_balance"], server.GetRules().startCoins + 1 - 100 * 2);
  EXPECT_EQ(Call(server, p, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}})["response_code"], 1);
}

TEST(RunRoutes, MissionProgressFromRunsIsBoundedAndItsRewardClaimedOnce) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  // Builds the missions field as a client sends it: one entry for the coin mission and one for the
  // distance mission, both in the daily list.
  const auto report = [](int coins, int distance) {
    return json{{"Collectables", {{{"mode", "daily"}, {"i", 0}, {"id", 1}, {"t", {{"1", coins}}}}}},
                {"Distance", {{{"mode", "daily"}, {"i", 1}, {"id", 2}, {"d", distance}}}}}
        .dump();
  };
  std::string game = Surf(server, p);
  server.Clock().Advance(2);
  // The report claims 100 coins and a distance of 5000 for a ride of one second and 16 in
  // distance. The upload is still accepted; only the progress is cut down.
  Call(server, p, "update_score", {{"game_id", game}, {"result", Result(10, 5, 1, 16, 1, 1)}, {"missions", report(100, 5000)}});
  json lists = Call(server, p, "get_missions")["missions"];
  EXPECT_EQ(lists[0]["missions"][0]["p_v"], 6);  // one second of riding cannot collect 100 coins
  EXPECT_EQ(lists[0]["missions"][1]["p_v"], 16);  // nor ride further than the run's own distance

  game = Surf(server, p);
  server.Clock().Advance(100);
  Call(server, p, "update_score",
       {{"game_id", game}, {"result", Result(10, 100, 90, 1200, 1, 1)}, {"missions", report(100, 1200)}});
  // The second run is long enough for its claims, so both missions reach their targets. Status 2
  // means the reward can be claimed, 3 that it was, and 1 that the mission is still open.
  lists = Call(server, p, "get_missions")["missions"];
  // This refers into lists, so lists must not be assigned again while coins is in use.
  const json& coins = lists[0]["missions"][0];
  EXPECT_EQ(coins["btn_status"], 2);
  EXPECT_EQ(lists[0]["missions"][1]["btn_status"], 2);
  // Read after the upload, so the coins earned by riding are already included and the claim alone
  // accounts for the 50 added.
  const int64_t before = Call(server, p, "get_dashboarddetails")["coin_balance"];
  const json claim = Call(server, p, "claim_reward", {{"trans_id", coins["trans_id"]}, {"claim_s", "2"}});
  EXPECT_EQ(claim["status"], "S");
  EXPECT_EQ(claim["response_code"], 1);
  EXPECT_EQ(claim["coin_balance"], before + 50);
  const json again = Call(server, p, "claim_reward", {{"trans_id", coins["trans_id"]}, {"claim_s", "2"}});
  EXPECT_EQ(again["status"], "S");
  EXPECT_NE(again["response_code"], 1);
  // The refused second claim changes nothing: the mission stays claimed and the balance has grown
  // by 50 once.
  EXPECT_EQ(Call(server, p, "get_missions")["missions"][0]["missions"][0]["btn_status"], 3);
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["coin_balance"], before + 50);

  // A new day brings fresh daily missions.
  server.Clock().Advance(86400);
  EXPECT_EQ(Call(server, p, "get_missions")["missions"][0]["missions"][0]["btn_status"], 1);
}

}  // namespace
}  // namespace tls::test
