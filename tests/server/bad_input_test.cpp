// Malformed, hostile and oversized requests get clean refusals and change nothing.
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>

namespace tls::test {
namespace {

// One row of the table below. The name only labels a failed check, and the status is compared
// exactly, so E and S are not interchangeable.
struct BadCase {
  const char* name;
  const char* endpoint;
  Fields fields;
  const char* status;  // the envelope status expected; refusals with "S" must not carry code 1
};

// Puts three read replies of one player into a single JSON value, so that one comparison covers
// dashboard, profile and missions. A change is noticed only if one of these replies shows it.
json Snapshot(TestServer& server, const Player& p) {
  json dash = Call(server, p, "get_dashboarddetails");
  json profile = Call(server, p, "profile_details", {{"assert_type", "1"}});
  return json{{"dash", dash}, {"profile", profile}, {"missions", Call(server, p, "get_missions")}};
}

TEST(BadInput, EveryBadRequestIsRefusedCleanlyAndChangesNothing) {
  TestServer server;
  const Player p = NewGuest(server, "phone", "Steady");
  const Player other = NewGuest(server, "tablet", "Other");
  // The other guest starts a real run, so the rows using its token send an id that exists but
  // belongs to someone else, which is a different case from an id that was never issued.
  const json surf = Call(server, other, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}});
  const std::string foreignGame = surf["game_token"];
  const json before = Snapshot(server, p);
  // Too long for a nickname, yet small enough for the body to reach the route and get an envelope
  // back; the 70 KB body further down is answered with HTTP 413 instead.
  const std::string huge(5000, 'x');

  // The expected status depends on the endpoint as well as on the mistake: a missing nickname is S
  // while a missing unit_id is E, and SQL text gives S as a unit_id but E as a unit_type.
  const BadCase cases[] = {
      {"markup nickname", "update_nickname", {{"nickname", "<script>alert(1)</script>"}}, "S"},
      {"sql nickname", "update_nickname", {{"nickname", "x'); DROP TABLE accounts;--"}}, "S"},
      {"oversized nickname", "update_nickname", {{"nickname", huge}}, "S"},
      {"markup first nickname", "update_referralandnickname", {{"nickname", "<b>bold</b>"}, {"age", "20"}}, "S"},
      {"age out of range", "update_referralandnickname", {{"nickname", "Valid Name"}, {"age", "300"}}, "S"},
      {"missing nickname", "update_nickname", {}, "S"},
      {"unit_type not a number", "get_surf", {{"unit_id", "101"}, {"unit_type", "abc"}}, "E"},
      {"unit_type with sql", "get_surf", {{"unit_id", "101"}, {"unit_type", "1 OR 1=1"}}, "E"},
      {"missing unit_id", "get_surf", {{"unit_type", "1"}}, "E"},
      {"foreign unit_id", "get_surf", {{"unit_id", "201"}, {"unit_type", "2"}}, "S"},
      {"foreign repair", "repair_board", {{"unit_id", "104"}, {"unit_type", "1"}}, "S"},
      {"sql unit_id", "set_character", {{"unit_id", "101' OR '1'='1"}, {"unit_type", "1"}}, "S"},
      {"unknown trans_id", "claim_reward", {{"trans_id", "no-such-id"}, {"claim_s", "2"}}, "S"},
      {"unknown referral trans_id", "claim_reward", {{"trans_id", "no-such-id"}, {"claim_s", "1"}}, "S"},
      {"bad claim kind", "claim_reward", {{"trans_id", "x"}, {"claim_s", "3"}}, "E"},
      {"foreign run", "update_score", {{"game_id", foreignGame}, {"result", "{}"}}, "S"},
      {"foreign continue", "energy_can_deduct", {{"game_id", foreignGame}}, "S"},
      {"result missing", "update_score", {{"game_id", foreignGame}}, "S"},
      {"oversized result", "update_score", {{"game_id", foreignGame}, {"result", huge}}, "S"},
      {"unknown product", "validate_inapp_purchase/android", {{"product_id", "free_everything"}}, "S"},
      {"bad req_id", "validate_inapp_purchase/android", {{"product_id", "cans_1"}, {"req_id", "a b"}}, "E"},
      {"sql upgrade id", "upgrade_powerup", {{"u_id", "1; DROP TABLE upgrades"}}, "E"},
      {"ranking type", "get_rankings", {{"lb_id", "0"}, {"lb_type", "9"}}, "E"},
      {"negative event", "get_rankings", {{"lb_id", "-1"}, {"lb_type", "1"}}, "E"},
      {"sql referral code", "redeem_referralcode", {{"r_code", "' OR 1=1 --"}}, "S"},
      {"markup push token", "update_fcm", {{"fcm", "<img src=x>"}}, "E"},
      {"store id", "get_store_data", {{"id", "x"}}, "E"},
      {"profile tab", "profile_details", {{"assert_type", "7"}}, "E"},
      {"device with markup", "get_dashboarddetails", {{"device_id", "<phone>"}}, "E"},
      {"app_ver not a number", "get_dashboarddetails", {{"app_ver", "1.0"}}, "E"},
  };
  for (const BadCase& c : cases) {
    const json r = Call(server, p, c.endpoint, c.fields);
    EXPECT_EQ(r.value("status", ""), c.status) << c.name << ": " << r.dump();
    // The default of 1 makes a reply without any response_code fail here too, so a refusal has to
    // carry a code of its own.
    EXPECT_NE(r.value("response_code", 1), 1) << c.name;
    EXPECT_TRUE(r.contains("msg")) << c.name;
  }

  // An endpoint that does not exist fails at the HTTP level with 404, but its body must still be
  // an envelope the game can parse.
  const json unknown = Call(server, p, "get_everything");
  EXPECT_EQ(unknown["http_status"], 404);
  EXPECT_EQ(json::parse(unknown["body"].get<std::string>())["status"], "E");
  // The repeated nickname refuses the whole request; neither a nor b may be picked.
  EXPECT_EQ(json::parse(server.PostRaw("/update_nickname", "nickname=a&nickname=b&device_id=phone", p.token).second)["status"],
            "E");
  EXPECT_EQ(server.PostRaw("/update_nickname", "nickname=" + std::string(70 * 1024, 'a'), p.token).first, 413);
  // The token is a valid one, so only the wrong API key can lead to UA.
  EXPECT_EQ(server.Post("get_dashboarddetails", {{"aid", p.aid}}, "phone", p.token, "wrong-key")["status"], "UA");
  EXPECT_EQ(server.Post("get_dashboarddetails", {}, "", p.token)["status"], "E");

  // Compared after the requests outside the table as well, so a write by one of those would also
  // show.
  EXPECT_EQ(Snapshot(server, p), before);
  // This guest owns the run named in the foreign rows, so its untouched balance shows that the
  // refused energy_can_deduct did not charge the owner either.
  EXPECT_EQ(Call(server, other, "get_dashboarddetails")["energy_balance"], server.GetRules().startCans);
}

}  // namespace
}  // namespace tls::test
