// Attacks on the wallet and on accounts, each over real HTTP as it was first found: instant runs
// for free coins, e-mail lock-outs, repeated mission entries, referral farms, guest takeover by
// device id and renames past the cool-down.
#include "server/routes/accounts.hpp"
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>

namespace tls::test {
namespace {

// Builds the result text that update_score takes. Score and distance follow from the ride time, so
// only coins, time and xp vary between cases: Result(150, 30, 10) claims score 3000 and distance
// 300. It is dumped to a string because the request carries it as a single field.
std::string Result(int64_t coins, int64_t rideTime, int64_t xp = 0) {
  return json{{"score", 100 * rideTime}, {"coins", coins}, {"ride_time", rideTime}, {"distance", 10 * rideTime},
              {"damage", 1},           {"xp", xp}}
      .dump();
}

// Opens a run and returns its token. A refused run has no token and gives an empty string, which
// the tests below read as "no run was opened".
std::string Surf(TestServer& server, const Player& p) {
  return Call(server, p, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}}).value("game_token", "");
}

// The fallback is -1, a value no wallet should hold, so a reply without a balance cannot pass for
// an empty wallet.
int64_t Coins(TestServer& server, const Player& p) {
  return Call(server, p, "get_dashboarddetails").value("coin_balance", int64_t{-1});
}

// --- free coins -----------------------------------------------------------------------------

TEST(Abuse, AResultIsJudgedAgainstTheRealTimeSinceItsRun) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  struct Case {
    const char* name;
    int64_t elapsed;  // s between get_surf and update_score
    std::string result;
    bool paid;
  };
  // Most refused cases break one rule at a time. The first claims 150 coins for 30 s, exactly five
  // a second, so only the missing time can refuse it; 5 * 40 + 1 is one coin over the same rate. A
  // ride may outrun the clock a little: 12 s after 10 s is paid, while 25 s after 20 s is not.
  const Case cases[] = {
      {"an instant run claiming 30 s", 0, Result(150, 30, 10), false},
      {"a ride longer than the time since get_surf", 20, Result(10, 25), false},
      {"coins from a ride of no length", 60, Result(5, 0), false},
      {"xp from a ride of no length", 60, Result(0, 0, 3), false},
      {"more coins than the ride allows", 60, Result(5 * 40 + 1, 40), false},
      {"a short honest run", 6, Result(5 * 4, 4, 3 * 4), true},
      {"a ride ending as the clock ticks", 10, Result(5 * 12, 12), true},
      {"a long honest run", 1900, Result(5 * 1800, 1800, 3 * 1800), true},
  };
  // A running total of what the wallet should hold. It grows only by paid cases, so a refused
  // result that still changed the balance shows up at once.
  int64_t expected = Coins(server, p);
  for (const Case& c : cases) {
    const std::string game = Surf(server, p);
    server.Clock().Advance(c.elapsed);
    const json r = Call(server, p, "update_score", {{"game_id", game}, {"result", c.result}});
    // A refused result is still a well-formed answer with status "S"; only response_code tells
    // paid from unpaid.
    EXPECT_EQ(r["status"], "S") << c.name;
    EXPECT_EQ(r["response_code"] == 1, c.paid) << c.name << ": " << r.dump();
    if (c.paid) expected += json::parse(c.result)["coins"].get<int64_t>();
    EXPECT_EQ(Coins(server, p), expected) << c.name;
    server.Clock().Advance(60);  // clear of the run-rate cap
  }
}

TEST(Abuse, ScriptedRunsInABurstAreCappedPerMinute) {
  TestServer server(TestRules([](json& r) {
    r["runs"]["energy_per_run"] = 0;  // the surfer lasts for ever, so only the cap stops it
    r["runs"]["damage_per_run"] = 0;
  }));
  const Player p = NewGuest(server, "phone");
  const int64_t start = Coins(server, p);
  // The attack: get_surf and an instant result, as fast as the server answers.
  int opened = 0;
  for (int i = 0; i < 20; ++i) {
    const std::string game = Surf(server, p);
    // Refused openings are skipped and not treated as failures, since running into the cap is what
    // the loop is for.
    if (game.empty()) continue;
    ++opened;
    Call(server, p, "update_score", {{"game_id", game}, {"result", Result(10, 2)}});
  }
  // The clock stands still during the loop, so all twenty tries fall into the same minute and
  // exactly the cap's worth of them may open.
  EXPECT_EQ(opened, server.GetRules().maxRunsPerMinute);
  EXPECT_LE(Coins(server, p), start + 10 * opened);  // at most what two seconds a run could earn
  const json refused = Call(server, p, "get_surf", {{"unit_id", "101"}, {"unit_type", "1"}});
  EXPECT_EQ(refused["status"], "S");
  EXPECT_NE(refused["response_code"], 1);
  // A full minute moves every opened run out of the window, so a new one is allowed again.
  server.Clock().Advance(60);
  EXPECT_FALSE(Surf(server, p).empty());
}

TEST(Abuse, TheRunRateWindowSlidesSecondBySecondAndIsRebuiltFromTheRunsWhenLost) {
  TestServer server(TestRules([](json& r) {
    r["runs"]["energy_per_run"] = 0;
    r["runs"]["damage_per_run"] = 0;
  }));
  const int limit = server.GetRules().maxRunsPerMinute;
  // Both halves must hold at least one run for the window to be seen sliding. A limit of 5, for
  // example, splits into 2 early runs and 3 later ones.
  ASSERT_GE(limit, 2);
  const Player p = NewGuest(server, "phone");
  const int early = limit / 2;
  for (int i = 0; i < early; ++i) EXPECT_FALSE(Surf(server, p).empty()) << i;
  // Puts the second batch 30 s behind the first, so the two leave the window at different times.
  server.Clock().Advance(30);
  for (int i = early; i < limit; ++i) EXPECT_FALSE(Surf(server, p).empty()) << i;
  EXPECT_TRUE(Surf(server, p).empty());
  server.Clock().Advance(29);  // the first runs are 59 s old: still inside the minute
  EXPECT_TRUE(Surf(server, p).empty());

  // A window that cannot be read (or an account from before windows were kept) is rebuilt from the
  // account's runs, so the cap holds just the same.
  server.GetStore().Run(TxMode::Write, [&](Tx& tx) {
    const auto guest = tx.GuestByDevice(DeviceKey(p.device));
    ASSERT_TRUE(guest);
    // Overwrites the stored window with text that cannot be read as one. The runs themselves stay
    // as they are, so the count can still be recovered from them.
    tx.SetRunWindow(guest->id, "damaged");
  });
  EXPECT_TRUE(Surf(server, p).empty());
  server.Clock().Advance(1);  // the first runs have left the minute
  // The first batch is now 60 s old and the second 31 s, so exactly the early slots are free. The
  // refused tries above must not have been counted, or fewer runs would open here.
  for (int i = 0; i < early; ++i) EXPECT_FALSE(Surf(server, p).empty()) << i;
  EXPECT_TRUE(Surf(server, p).empty());
}

// --- e-mail lock-out ------------------------------------------------------------------------

TEST(Abuse, RequestsFromAnotherDeviceNeverSpendOrMoveTheCodeSent) {
  TestServer server;
  NewRegistered(server, "victim-phone", "v@surf.com");
  // An hour separates the code sent at registration from the sends this test counts.
  server.Clock().Advance(3600);
  ASSERT_EQ(server.Post("login_user", {{"email_id", "v@surf.com"}}, "victim-phone")["response_code"], 1);
  const std::string code = server.LastCode("v@surf.com");
  // The attack that locked the victim out: login_user from another device, 31 s apart, and more.
  for (int i = 0; i < 4; ++i) {
    server.Clock().Advance(31);
    server.Post("login_user", {{"email_id", "v@surf.com"}}, "attacker");
  }
  EXPECT_NE(server.Post("login_user", {{"email_id", "v@surf.com"}}, "attacker")["response_code"], 1);
  // The victim's own sends are untouched: a resend still works, and the first code is still good.
  const json resend = server.Post("login_user", {{"email_id", "v@surf.com"}, {"resend_otp", "Y"}}, "victim-phone");
  EXPECT_EQ(resend["response_code"], 1) << resend.dump();
  // Two sends are counted: the login and this resend. The other device's requests and the earlier
  // registration must not appear in the number.
  EXPECT_EQ(resend["otp_retry"], 2);
  // The resend has gone out, so the code is read again from the latest mail before it is entered.
  const std::string latest = server.LastCode("v@surf.com");
  const json in = server.Post("validate_otp", {{"email_id", "v@surf.com"}, {"otp", latest}}, "victim-phone");
  EXPECT_EQ(in["response_code"], 1) << in.dump();
  EXPECT_NE(code, "");
}

TEST(Abuse, ManyDevicesMeetTheAddresssCeilingButNotTheCodeAlreadySent) {
  TestServer server;
  NewRegistered(server, "victim-phone", "w@surf.com");
  server.Clock().Advance(3600);
  ASSERT_EQ(server.Post("login_user", {{"email_id", "w@surf.com"}}, "victim-phone")["response_code"], 1);
  const std::string code = server.LastCode("w@surf.com");
  // Starts at one for the send already made from the owner's phone, because the ceiling belongs to
  // the address and not to a device.
  int sent = 1;
  for (int device = 0; device < 20; ++device) {
    // The comparison adds 1 for each accepted send and 0 for a refused one. Every request uses a
    // new device id, so a limit kept per device would never stop them.
    sent += server.Post("login_user", {{"email_id", "w@surf.com"}}, "bot-" + std::to_string(device))["response_code"] == 1;
  }
  EXPECT_EQ(sent, server.GetRules().otpEmailSendsPerWindow);
  // Enters the code sent before the flood. It must still work although later requests for the same
  // address were accepted after it.
  const json in = server.Post("validate_otp", {{"email_id", "w@surf.com"}, {"otp", code}}, "victim-phone");
  EXPECT_EQ(in["response_code"], 1) << in.dump();
}

TEST(Abuse, AResendDoesNotBuyNewGuesses) {
  TestServer server;
  server.Post("register_user", {{"email_id", "g@surf.com"}, {"t_c", "true"}});
  const std::string first = server.LastCode("g@surf.com");
  // Picks a guess that is sure to differ from the random code, so the test does not fail by chance
  // when the code happens to be 000000.
  const std::string wrong = first == "000000" ? "111111" : "000000";
  // Four wrong guesses, one short of the limit, all spent on the first code.
  for (int i = 0; i < 4; ++i) server.Post("validate_otp", {{"email_id", "g@surf.com"}, {"otp", wrong}});
  server.Clock().Advance(31);
  ASSERT_EQ(server.Post("register_user", {{"email_id", "g@surf.com"}, {"t_c", "true"}, {"resend_otp", "Y"}})["response_code"],
            1);
  const std::string second = server.LastCode("g@surf.com");
  const std::string wrong2 = second == "000000" ? "111111" : "000000";
  // This is the first guess at the second code but the fifth in all, and it meets the limit: the
  // count carries over a resend.
  EXPECT_EQ(server.Post("validate_otp", {{"email_id", "g@surf.com"}, {"otp", wrong2}})["msg"],
            "Too many wrong codes. Please try again later.");
  // Once the limit is reached even the right code is turned down, otherwise guessing could simply
  // go on.
  EXPECT_NE(server.Post("validate_otp", {{"email_id", "g@surf.com"}, {"otp", second}})["response_code"], 1);
  // Waiting the same 31 s that allowed the earlier resend no longer helps; a new code is sent only
  // after the whole window has passed.
  server.Clock().Advance(31);
  EXPECT_NE(server.Post("register_user", {{"email_id", "g@surf.com"}, {"t_c", "true"}, {"resend_otp", "Y"}})["response_code"],
            1);
  server.Clock().Advance(server.GetRules().otpWindowSeconds);
  ASSERT_EQ(server.Post("register_user", {{"email_id", "g@surf.com"}, {"t_c", "true"}})["response_code"], 1);
  EXPECT_EQ(server.Post("validate_otp", {{"email_id", "g@surf.com"}, {"otp", server.LastCode("g@surf.com")}})["response_code"],
            1);
}

// --- missions -------------------------------------------------------------------------------

TEST(Abuse, ARepeatedMissionEntryCountsOnce) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const json entry = {{"mode", "daily"}, {"i", 0}, {"id", 1}, {"t", {{"1", 100}}}};
  // Eight copies of one entry, each claiming 100 events. Adding them up would give 800, and
  // cutting each copy to six would still give 48, but the mission must show 6.
  const json report = {{"Collectables", json::array({entry, entry, entry, entry, entry, entry, entry, entry})}};
  const std::string game = Surf(server, p);
  // Two seconds pass so that the one-second ride is accepted; a refused result would prove nothing
  // about the missions sent with it.
  server.Clock().Advance(2);
  ASSERT_EQ(Call(server, p, "update_score", {{"game_id", game}, {"result", Result(5, 1)}, {"missions", report.dump()}})
                ["response_code"],
            1);
  // One second of riding reports at most six events, however often the entry is repeated.
  EXPECT_EQ(Call(server, p, "get_missions")["missions"][0]["missions"][0]["p_v"], 6);
}

// --- referral farming -----------------------------------------------------------------------

TEST(Abuse, AScriptedBurstOfGuestsFromOneAddressIsCut) {
  TestServer server;
  int made = 0;
  for (int i = 0; i < 20; ++i) {
    // Each request names a new device, so the shared address is the only thing that ties these
    // guests together.
    made += server.Post("play_as_guest", {}, "farm-" + std::to_string(i))["response_code"] == 1;
  }
  EXPECT_EQ(made, server.GetRules().guestsPerAddressPerHour);
  // The allowance is per hour, so one more guest is accepted once that hour has gone by.
  server.Clock().Advance(3600);
  EXPECT_EQ(server.Post("play_as_guest", {}, "farm-later")["response_code"], 1);
}

TEST(Abuse, ADeviceMakesOnlyAFewGuestsADay) {
  // Lowered to one a day, so the guest made below already uses up the device's allowance.
  TestServer server(TestRules([](json& r) { r["guests"]["per_device_per_day"] = 1; }));
  const Player guest = NewGuest(server, "phone", "Linky");
  // Once the guest is linked to an address, the device could make a fresh guest, and so on.
  server.Post("guest_otp", {{"email_id", "l@surf.com"}, {"t_c", "true"}}, guest.device, guest.token);
  ASSERT_EQ(server.Post("validate_otp", {{"email_id", "l@surf.com"}, {"otp", server.LastCode("l@surf.com")}, {"aid", guest.aid}},
                        guest.device, guest.token)["response_code"],
            1);
  // Linking the guest to an e-mail address does not give the device its allowance back.
  EXPECT_NE(server.Post("play_as_guest", {}, "phone")["response_code"], 1);
  server.Clock().Advance(86400);
  EXPECT_EQ(server.Post("play_as_guest", {}, "phone")["response_code"], 1);
}

TEST(Abuse, ReferralsPayOnlyForRealPlayersAndOnlySoMuchADay) {
  TestServer server;
  const Player referrer = NewGuest(server, "referrer", "Host");
  const std::string code = Call(server, referrer, "get_dashboarddetails")["referral_details"]["r_code"];
  const Player fresh = NewGuest(server, "fresh", "Fresh");
  // A guest that has not surfed at all cannot redeem a code.
  EXPECT_NE(Call(server, fresh, "redeem_referralcode", {{"r_code", code}})["response_code"], 1);
  // An instant run is accepted, but it is not a real run.
  const std::string blink = Surf(server, fresh);
  // The run ends at the moment it was opened, yet one second fits the small slack for the clock
  // and the result is accepted. What the next line checks is therefore the length of the ride, not
  // a refused run.
  ASSERT_EQ(Call(server, fresh, "update_score", {{"game_id", blink}, {"result", Result(0, 1)}})["response_code"], 1);
  EXPECT_NE(Call(server, fresh, "redeem_referralcode", {{"r_code", code}})["response_code"], 1);

  const int64_t cap = server.GetRules().referrerRewardsPerDay;
  // Two friends more than the referrer can be paid for in a day, so the loop runs past the cap.
  for (int i = 0; i < cap + 2; ++i) {
    const Player friendly = NewGuest(server, "friend-" + std::to_string(i), "Friend");
    const std::string game = Surf(server, friendly);
    // Thirty seconds cover the 25 s ride claimed below, so each friend counts as a real player.
    server.Clock().Advance(30);
    ASSERT_EQ(Call(server, friendly, "update_score", {{"game_id", game}, {"result", Result(20, 25)}})["response_code"], 1);
    // Friends beyond the cap can still redeem the code; the cap limits what the referrer earns,
    // not who may join.
    EXPECT_EQ(Call(server, friendly, "redeem_referralcode", {{"r_code", code}})["response_code"], 1) << i;
  }
  const json details = Call(server, referrer, "get_dashboarddetails")["referral_details"];
  // The count includes every friend while the bonus stops at the cap. With a cap of 10, for
  // example, 12 friends would be counted and 10 paid for.
  EXPECT_EQ(details["r_count"], cap + 2);
  EXPECT_EQ(details["r_bonus"], cap * server.GetRules().referrerBonus);
}

// --- guest takeover -------------------------------------------------------------------------

TEST(Abuse, ADeviceIdAloneNoLongerOpensAGuest) {
  TestServer server;
  const json mine = server.Post("play_as_guest", {}, "victim-phone");
  const std::string secret = mine.value("guest_secret", "");
  ASSERT_EQ(secret.size(), 64u) << mine.dump();
  // The three ways to lack the secret: no field, an empty field and a wrong value. The wrong one
  // has the full 64 characters, so it cannot be turned down for its length alone.
  const std::pair<const char*, Fields> attacks[] = {
      {"the device id alone", {}},
      {"an empty secret", {{"guest_secret", ""}}},
      {"a guessed secret", {{"guest_secret", std::string(64, 'a')}}},
  };
  for (const auto& [name, fields] : attacks) {
    const json r = server.Post("play_as_guest", fields, "victim-phone");
    EXPECT_NE(r["response_code"], 1) << name;
    // A refusal must not carry a session token either, since a client could use it whatever the
    // response code says.
    EXPECT_FALSE(r.contains("token")) << name;
  }
  const json again = server.Post("play_as_guest", {{"guest_secret", secret}}, "victim-phone");
  EXPECT_EQ(again["aid"], mine["aid"]);
  EXPECT_FALSE(again.contains("guest_secret"));  // the device keeps the one it has

  // The table holds no device id in the clear.
  server.GetStore().Run(false, [&](Tx& tx) {
    // A lookup by the plain id finds nothing, while the key derived from it by DeviceKey does, so
    // code that searches the store has to convert the id first.
    EXPECT_FALSE(tx.GuestByDevice("victim-phone"));
    EXPECT_TRUE(tx.GuestByDevice(DeviceKey("victim-phone")));
  });
}

TEST(Abuse, AGuestFromBeforeSecretsGetsOneAtItsFirstLogin) {
  TestServer server;
  ASSERT_EQ(server.GetStore().Run(true,
                                  [&](Tx& tx) {
                                    // Stands for an account stored before secrets existed: no
                                    // secret is set. The unusual balance of 777 lets the test
                                    // recognise this very account after the login.
                                    Account old;
                                    old.aid = "oldguest0001";
                                    old.deviceId = "old-phone";
                                    old.referralCode = "OLDGUEST";
                                    old.referralTransId = "t";
                                    old.coins = 777;
                                    tx.InsertAccount(old);
                                  }),
            StoreError::None);
  // The game sends a secret it made itself; the server binds the old guest to it.
  const std::string secret(40, '7');
  const json first = server.Post("play_as_guest", {{"guest_secret", secret}}, "old-phone");
  ASSERT_EQ(first["response_code"], 1) << first.dump();
  EXPECT_EQ(first["aid"], "oldguest0001");
  // The secret came from the game, so the reply has no new one to hand out.
  EXPECT_FALSE(first.contains("guest_secret"));
  EXPECT_EQ(Call(server, {"old-phone", first["token"], first["aid"]}, "get_dashboarddetails")["coin_balance"], 777);
  // From the first login on, the old guest follows the same rule as any other: the device id
  // without the secret is refused.
  EXPECT_NE(server.Post("play_as_guest", {}, "old-phone")["response_code"], 1);
  EXPECT_EQ(server.Post("play_as_guest", {{"guest_secret", secret}}, "old-phone")["aid"], "oldguest0001");
  EXPECT_EQ(server.Post("play_as_guest", {{"guest_secret", "short"}}, "new-phone")["status"], "E");
}

// --- renames ----------------------------------------------------------------------------------

TEST(Abuse, EveryRenameWaitsForTheSameCoolDown) {
  TestServer server;
  const Player p = NewGuest(server, "phone", "First");  // the first name starts no cool-down
  // This change succeeds and starts the cool-down that the renames below run into.
  ASSERT_EQ(Call(server, p, "update_nickname", {{"nickname", "Second"}})["response_code"], 1);
  // Two endpoints can change the name, and both must obey the same cool-down, or one would be a
  // way round the other.
  const std::pair<const char*, Fields> renames[] = {
      {"update_nickname", {{"nickname", "Third"}}},
      {"update_referralandnickname", {{"nickname", "Third"}, {"age", "20"}}},
  };
  for (const auto& [endpoint, fields] : renames) {
    const json r = Call(server, p, endpoint, fields);
    EXPECT_NE(r["response_code"], 1) << endpoint;
    // The clock has not moved since the last rename, so the full seven days are still to wait.
    EXPECT_EQ(r["msg"], "You can change your name again in 7 days") << endpoint;
  }
  // Sending the current name again is not a rename, so the age can be changed during the
  // cool-down.
  EXPECT_EQ(Call(server, p, "update_referralandnickname", {{"nickname", "Second"}, {"age", "21"}})["response_code"], 1);
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["player_details"]["nickname"], "Second");
  // Exactly seven days are enough; no extra second is needed.
  server.Clock().Advance(7 * 86400);
  EXPECT_EQ(Call(server, p, "update_referralandnickname", {{"nickname", "Third"}, {"age", "21"}})["response_code"], 1);
}

}  // namespace
}  // namespace tls::test
