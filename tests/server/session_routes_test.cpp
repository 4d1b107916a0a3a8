// Guests, one-time-password login and registration through the outbox, device takeover and
// refused tokens, against a real server on 127.0.0.1.
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>

namespace tls::test {
namespace {

TEST(SessionRoutes, RemoteConfigNamesThisServer) {
  TestServer server;
  const json r = server.Post("get_remoteconfig", {});
  EXPECT_EQ(r["status"], "S");
  // The port is the one this test server got, so the client is sent back to the same server, with
  // the closing slash included.
  EXPECT_EQ(r["api_base_url"], "http://127.0.0.1:" + std::to_string(server.Port()) + "/");
  EXPECT_TRUE(r["ADS_SETTINGS"].contains("max_rewarded_ads"));
  EXPECT_TRUE(r.contains("t_c"));
  EXPECT_TRUE(r.contains("profile_pic"));
  EXPECT_EQ(r["app_config"]["Maintenance"], "N");
}

TEST(SessionRoutes, AGuestIsKeyedByDeviceAndANewLoginEndsTheOldToken) {
  TestServer server;
  const json first = server.Post("play_as_guest", {}, "phone");
  EXPECT_EQ(first["cs_name_screen"], "Y");
  Player p{"phone", first["token"], first["aid"]};
  // l_code is 1 while the guest has no name yet and turns 0 once the nickname is accepted below.
  EXPECT_EQ(Call(server, p, "check_logindetails")["l_code"], 1);
  // The spaces around the name are not stored: the dashboard reads back "Kai" further down. A
  // second call with the name already set answers 2 instead of 1.
  EXPECT_EQ(Call(server, p, "update_referralandnickname", {{"nickname", " Kai "}, {"age", "65+"}})["response_code"], 1);
  EXPECT_EQ(Call(server, p, "update_referralandnickname", {{"nickname", "Kai"}, {"age", "65+"}})["response_code"], 2);
  const json login = Call(server, p, "check_logindetails");
  EXPECT_EQ(login["l_code"], 0);
  EXPECT_EQ(login["od_login"], "N");
  EXPECT_FALSE(login["game_tips"].empty());

  // The same device returns with the secret from its first reply and gets the same account under a
  // new token. If the reply had no secret, value() would send an empty string.
  const json again = server.Post("play_as_guest", {{"guest_secret", first.value("guest_secret", "")}}, "phone");
  EXPECT_EQ(again["aid"], first["aid"]);
  EXPECT_EQ(again["cs_name_screen"], "N");
  // p still carries the first token here, which the second login has ended; only after the new
  // token is put in does the account answer again.
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["status"], "UA");
  p.token = again["token"];
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["player_details"]["nickname"], "Kai");
  EXPECT_NE(server.Post("play_as_guest", {}, "other-phone")["aid"], first["aid"]);
}

TEST(SessionRoutes, RegistrationAndLoginGoThroughTheOutbox) {
  TestServer server;
  EXPECT_EQ(server.Post("login_user", {{"email_id", "new@surf.com"}})["response_code"], 2);
  EXPECT_NE(server.Post("register_user", {{"email_id", "new@surf.com"}})["response_code"], 1);  // terms not accepted
  const json sent = server.Post("register_user", {{"email_id", " New@Surf.com"}, {"t_c", "true"}});
  EXPECT_EQ(sent["response_code"], 1);
  EXPECT_EQ(sent["otp_retry"], 3);
  EXPECT_EQ(sent["otp_expiry"], 30);
  const std::string code = server.LastCode("new@surf.com");
  ASSERT_EQ(code.size(), 6u);

  // Picks a code that is certain to differ from the real one, even when the real one happens to be
  // 000000.
  const std::string wrong = code == "000000" ? "111111" : "000000";
  EXPECT_EQ(server.Post("validate_otp", {{"email_id", "new@surf.com"}, {"otp", wrong}})["msg"], "INVALID OTP");
  // The right code from another device is refused without being used up, since the device that
  // asked can still spend it in the next step.
  EXPECT_NE(server.Post("validate_otp", {{"email_id", "new@surf.com"}, {"otp", code}}, "other-device")["response_code"],
            1);
  const json done = server.Post("validate_otp", {{"email_id", "new@surf.com"}, {"otp", code}});
  ASSERT_EQ(done["response_code"], 1);
  EXPECT_EQ(done["od_login"], "N");
  EXPECT_EQ(done["cs_name_screen"], "Y");
  // A code works once: the same request that just succeeded now answers 0.
  EXPECT_EQ(server.Post("validate_otp", {{"email_id", "new@surf.com"}, {"otp", code}})["response_code"], 0);

  Player p{"device-1", done["token"], done["aid"]};
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["coin_balance"], server.GetRules().startCoins);
  EXPECT_NE(server.Post("register_user", {{"email_id", "new@surf.com"}, {"t_c", "true"}})["response_code"], 1);

  // 31 seconds pass the 30-second wait between two codes for one address; without the step,
  // login_user would be asking too soon.
  server.Clock().Advance(31);
  EXPECT_EQ(server.Post("login_user", {{"email_id", "new@surf.com"}})["response_code"], 1);
  const json again = server.Post("validate_otp", {{"email_id", "new@surf.com"}, {"otp", server.LastCode("new@surf.com")}});
  EXPECT_EQ(again["aid"], done["aid"]);
  EXPECT_EQ(again["od_login"], "N");  // the same device
  // p holds the token from registration. Logging in again ends it, even though the account and the
  // device are the same.
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["status"], "UA");
}

TEST(SessionRoutes, ACodeLocksAfterFiveWrongTriesAndExpires) {
  TestServer server;
  server.Post("register_user", {{"email_id", "a@surf.com"}, {"t_c", "true"}});
  const std::string code = server.LastCode("a@surf.com");
  const std::string wrong = code == "000000" ? "111111" : "000000";
  // The five wrong tries use up the code, so the right one is refused after them although it has
  // not expired.
  for (int i = 0; i < 5; ++i) server.Post("validate_otp", {{"email_id", "a@surf.com"}, {"otp", wrong}});
  EXPECT_NE(server.Post("validate_otp", {{"email_id", "a@surf.com"}, {"otp", code}})["response_code"], 1);

  server.Clock().Advance(30);
  server.Post("register_user", {{"email_id", "a@surf.com"}, {"t_c", "true"}, {"resend_otp", "Y"}});
  const std::string fresh = server.LastCode("a@surf.com");
  // Moves the clock to exactly the end of the code's life, which already counts as expired.
  server.Clock().Advance(server.GetRules().otpTtlSeconds);
  EXPECT_EQ(server.Post("validate_otp", {{"email_id", "a@surf.com"}, {"otp", fresh}})["msg"],
            "This code has expired. Please ask for a new one.");
}

// The first code reports 3 resends left, even though the request is marked as a resend. After
// that, a code is sent only when 30 seconds have passed, and the count falls 2, 1, 0 until the
// window ends.
TEST(SessionRoutes, ResendsWaitAndRunOutWithinTheirWindow) {
  TestServer server;
  const Fields ask{{"email_id", "r@surf.com"}, {"t_c", "true"}, {"resend_otp", "Y"}};
  EXPECT_EQ(server.Post("register_user", ask)["otp_retry"], 3);
  EXPECT_NE(server.Post("register_user", ask)["response_code"], 1);  // too soon
  for (int left = 2; left >= 0; --left) {
    server.Clock().Advance(30);
    EXPECT_EQ(server.Post("register_user", ask)["otp_retry"], left);
  }
  server.Clock().Advance(30);
  EXPECT_NE(server.Post("register_user", ask)["response_code"], 1);
  // One first code and three resends make 4 mails; the two refused requests wrote none.
  EXPECT_EQ(server.OutboxCount(), 4u);
  // A whole window after the last request, the first send lies outside it too, so the count starts
  // again at 3.
  server.Clock().Advance(server.GetRules().otpWindowSeconds);
  EXPECT_EQ(server.Post("register_user", ask)["otp_retry"], 3);
}

TEST(SessionRoutes, TakeoverNeedsTheGrantAndEndsTheOtherDevice) {
  TestServer server;
  const Player first = NewRegistered(server, "phone-a", "t@surf.com");
  // Goes past the wait between codes, so that login_user can send one to this address from the
  // second device.
  server.Clock().Advance(60);
  ASSERT_EQ(server.Post("login_user", {{"email_id", "t@surf.com"}}, "phone-b")["response_code"], 1);
  const json otp = server.Post("validate_otp", {{"email_id", "t@surf.com"}, {"otp", server.LastCode("t@surf.com")}},
                               "phone-b");
  // "Y" says the account is in use on another device. The token in this reply is then only a
  // grant, which update_otherdevicelogin exchanges for a session.
  ASSERT_EQ(otp["od_login"], "Y");
  const Player grant{"phone-b", otp["token"], otp["aid"]};
  EXPECT_EQ(Call(server, grant, "get_dashboarddetails")["status"], "UA");  // a grant is not a session
  EXPECT_EQ(Call(server, first, "update_otherdevicelogin")["status"], "UA");  // a session is not a grant
  // The grant is bound to the device that proved the code: phone-c may not use it, and its try
  // leaves the grant intact for phone-b.
  EXPECT_EQ(Call(server, {"phone-c", grant.token, grant.aid}, "update_otherdevicelogin")["status"], "UA");
  // Until the grant is exchanged, the first device keeps its session; a login that is never
  // confirmed does not throw the player out.
  EXPECT_EQ(Call(server, first, "get_dashboarddetails")["status"], "S");

  const json moved = Call(server, grant, "update_otherdevicelogin");
  ASSERT_EQ(moved["response_code"], 1);
  EXPECT_EQ(Call(server, grant, "update_otherdevicelogin")["status"], "UA");  // single use
  EXPECT_EQ(Call(server, first, "get_dashboarddetails")["status"], "UA");
  // Only the token changes hands: the account id still comes from the validate_otp reply.
  const Player second{"phone-b", moved["token"], otp["aid"]};
  EXPECT_EQ(Call(server, second, "get_dashboarddetails")["player_details"]["nickname"], "Rider");
}

TEST(SessionRoutes, AGuestLinksANewAddressInTheSameSessionOrMovesToAnExistingAccount) {
  TestServer server;
  const Player guest = NewGuest(server, "phone", "Guesty");
  EXPECT_NE(Call(server, guest, "profile_details", {{"assert_type", "2"}})["response_code"], 1);
  Fields ask{{"email_id", "link@surf.com"}, {"t_c", "true"}};
  const json sent = server.Post("guest_otp", ask, guest.device, guest.token);
  // login is "N" for an address without an account, which the guest can take over, and "Y" for one
  // that already has an account, as in the second half of the test.
  ASSERT_EQ(sent["login"], "N");
  const json linked = server.Post(
      "validate_otp", {{"email_id", "link@surf.com"}, {"otp", server.LastCode("link@surf.com")}, {"aid", guest.aid}, {"login", "N"}},
      "phone", guest.token);
  ASSERT_EQ(linked["response_code"], 1);
  EXPECT_EQ(linked["aid"], guest.aid);
  // Linking keeps the guest's account id and nickname but issues a new token, so the player goes
  // on with that one.
  const Player registered{"phone", linked["token"], guest.aid};
  EXPECT_EQ(Call(server, registered, "get_dashboarddetails")["player_details"]["nickname"], "Guesty");
  // The linked account no longer counts as this device's guest, so the device gets a new one that
  // has yet to choose a name.
  EXPECT_EQ(server.Post("play_as_guest", {}, "phone")["cs_name_screen"], "Y");  // a fresh guest for the device

  NewRegistered(server, "tablet", "old@surf.com", "Old");
  server.Clock().Advance(31);
  const Player other = NewGuest(server, "phone-2", "Newbie");
  ASSERT_EQ(server.Post("guest_otp", {{"email_id", "old@surf.com"}, {"t_c", "true"}}, "phone-2", other.token)["login"],
            "Y");
  // Here the address belongs to another account, so the code yields a grant for that account, not
  // a link: the aid differs from the guest's, and the grant must still be exchanged below.
  const json grant = server.Post(
      "validate_otp", {{"email_id", "old@surf.com"}, {"otp", server.LastCode("old@surf.com")}, {"aid", other.aid}},
      "phone-2", other.token);
  ASSERT_EQ(grant["response_code"], 1);
  EXPECT_NE(grant["aid"], other.aid);
  const json moved = server.Post("update_otherdevicelogin", {{"aid", grant["aid"]}}, "phone-2", grant["token"]);
  const Player now{"phone-2", moved["token"], grant["aid"]};
  EXPECT_EQ(Call(server, now, "get_dashboarddetails")["player_details"]["nickname"], "Old");
}

TEST(SessionRoutes, OnlyTheGuestThatAskedSpendsItsLinkingCode) {
  TestServer server;
  const Player guest = NewGuest(server, "phone", "Guesty");
  ASSERT_EQ(server.Post("guest_otp", {{"email_id", "mine@surf.com"}, {"t_c", "true"}}, "phone", guest.token)["login"], "N");
  const std::string code = server.LastCode("mine@surf.com");
  const Fields validate{{"email_id", "mine@surf.com"}, {"otp", code}, {"aid", guest.aid}, {"login", "N"}};
  // The device id and the guest's account id are known to others; without the guest's own token
  // the code opens nothing, and those tries do not use it up.
  EXPECT_EQ(server.Post("validate_otp", validate, "phone")["msg"], "This code does not belong to this account.");
  const Player stranger = NewGuest(server, "tablet", "Stranger");
  // A valid token of another guest is no help: it was issued to the tablet, so on the phone it is
  // refused before the code matters.
  EXPECT_EQ(server.Post("validate_otp", validate, "phone", stranger.token)["status"], "UA");  // not this device's
  EXPECT_EQ(server.Post("validate_otp", validate, "phone", std::string(64, 'a'))["status"], "UA");
  // The same fields pass once the guest's own token comes with them, which also shows that the
  // three refused tries left the code unspent.
  const json linked = server.Post("validate_otp", validate, "phone", guest.token);
  ASSERT_EQ(linked["response_code"], 1);
  const Player registered{"phone", linked["token"], guest.aid};
  EXPECT_EQ(Call(server, registered, "guest_otp", {{"email_id", "mine@surf.com"}, {"t_c", "true"}})["msg"],
            "Your account is already registered.");
}

TEST(SessionRoutes, RefusedTokensAreAnsweredUA) {
  TestServer server;
  Player p = NewGuest(server, "phone");
  // The cases keep the valid device, token and account id except for one part, so a refusal can
  // only come from that part.
  const std::pair<const char*, Player> cases[] = {
      {"no token", {"phone", "", p.aid}},
      {"malformed", {"phone", "abc", p.aid}},
      {"unknown", {"phone", std::string(64, 'a'), p.aid}},
      {"other device", {"tablet", p.token, p.aid}},
      {"other aid", {"phone", p.token, "someone-else"}},
  };
  for (const auto& [name, who] : cases) EXPECT_EQ(Call(server, who, "get_dashboarddetails")["status"], "UA") << name;
  // The successful logout also proves that the refused calls above did not end the real session.
  EXPECT_EQ(Call(server, p, "logout")["response_code"], 1);
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["status"], "UA");
}

TEST(SessionRoutes, NicknamesChangeOncePerWaitingTime) {
  TestServer server;
  const Player p = NewGuest(server, "phone", "First");
  // The name given when the guest was made does not start the waiting time, so the first change is
  // accepted at once.
  const json changed = Call(server, p, "update_nickname", {{"nickname", " Second"}});
  ASSERT_EQ(changed["response_code"], 1);
  EXPECT_EQ(changed["cs_btn"], "N");
  EXPECT_EQ(changed["rem_time"], "You can change your name again in 7 days");
  EXPECT_NE(Call(server, p, "update_nickname", {{"nickname", "Third"}})["response_code"], 1);
  // Exactly 7 days, 604800 seconds, is enough: the wait is over at its last second, not one after
  // it.
  server.Clock().Advance(7 * 86400);
  EXPECT_EQ(Call(server, p, "update_nickname", {{"nickname", "Third"}})["response_code"], 1);
  EXPECT_EQ(Call(server, p, "get_dashboarddetails")["player_details"]["nickname"], "Third");
}

}  // namespace
}  // namespace tls::test
