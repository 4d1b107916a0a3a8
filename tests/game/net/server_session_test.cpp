// The REST client against a real tidelark-server on 127.0.0.1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/net/curl_http_client.hpp"
#include "game/net/network_manager.hpp"
#include "tests/game/net/network_test_support.hpp"
#include "tests/game/net/server_process.hpp"

namespace {

using nettest::Describe;
using nettest::ServerProcess;
using nlohmann::json;
using Calls = std::vector<std::string>;

// Has to equal the server's own wording, since the tests compare the whole popup text with it.
constexpr const char* kRefusedToken = "Your session has ended. Please log in again.";

/// The game's shipped settings, pointed at `server`.
NetworkSO SettingsFor(const ServerProcess& server) {
  // A failed load is reported but does not stop the test, because a fatal assertion cannot be used
  // in a function that returns a value. Default settings are returned in that case.
  std::string error;
  auto so = NetworkSO::Load(std::string(TL_SOURCE_DIR) + "/content/resources/NetworkConfigSO.json", &error);
  EXPECT_TRUE(so) << error;
  NetworkSO settings = so.value_or(NetworkSO{});
  // Replaces only the address for the remote configuration. The API address is separate and has to
  // be set through UpdateConfigValues, and the API key stays the shipped one, which the server's
  // dev.json must match.
  settings.baseRemoteApiUrl = server.baseUrl();
  return settings;
}

// Reads the file that ServerProcess copies and changes, so expected messages follow the rules in
// the tree and are not repeated here.
json RulesFile() {
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/server/config/rules.json");
  return json::parse(in);
}

/// One game client (engine, HTTP, NetworkManager) talking to one server.
class Client {
 public:
  explicit Client(const ServerProcess& server) : frame(curl, SettingsFor(server)) {}

  /// Runs frames until the manager has no request left; the bound only stops a broken test.
  void Settle() {
    // Waiting for network activity keeps the loop from spinning, and the tick then lets the
    // manager handle what has arrived. A request that never finishes ends the loop after 1000
    // rounds and fails the assertion below.
    for (int i = 0; i < 1000 && frame.net->PendingRequests() > 0; ++i) {
      curl.WaitForActivity(20);
      frame.engine.Tick();
    }
    ASSERT_EQ(frame.net->PendingRequests(), 0u);
  }

  /// Posts through GetApiData and returns what reached the callback, if anything.
  std::optional<ResponseData> Api(const std::string& endpoint, NetworkManager::FormFields fields = {},
                                  bool ignoreError = false) {
    // Empty afterwards when the reply ended in a popup. The callback writes to this local by
    // reference, so Settle has to finish the request before the method returns.
    std::optional<ResponseData> got;
    frame.net->GetApiData(endpoint, std::move(fields), [&](const ResponseData& r) { got = r; }, ignoreError);
    Settle();
    return got;
  }
  // For the endpoints used before there is a session: the email comes from the fields, and no
  // token is sent along.
  std::optional<ResponseData> BeforeLogin(const std::string& endpoint, NetworkManager::FormFields fields = {}) {
    std::optional<ResponseData> got;
    frame.net->GetApiData_BeforeLogin(endpoint, std::move(fields), [&](const ResponseData& r) { got = r; });
    Settle();
    return got;
  }
  // Goes to the address from the settings, so it works before any API address is known.
  std::optional<ResponseData> RemoteConfig() {
    std::optional<ResponseData> got;
    frame.net->GetRemoteConfigData([&](const ResponseData& r) { got = r; });
    Settle();
    return got;
  }

  /// Remote configuration, then a guest session whose token and account id are kept.
  void StartAsGuest() {
    // The order matters: the reply carries the API address, play_as_guest is sent to that address,
    // and its reply brings the token and aid that later calls need.
    auto config = RemoteConfig();
    ASSERT_TRUE(config) << frame.ui.calls.size();
    ASSERT_TRUE(frame.net->UpdateConfigValues(config->jObject.value("api_base_url", "")));
    auto guest = BeforeLogin("play_as_guest");
    ASSERT_TRUE(guest);
    ASSERT_EQ(guest->jObject["response_code"], 1);
    frame.session.token = guest->jObject["token"];
    frame.session.aid = guest->jObject["aid"];
  }

  /// register_user or login_user, then validate_otp with the code from the outbox.
  json SignInWithCode(const ServerProcess& server, const std::string& email, bool registering) {
    auto asked = BeforeLogin(registering ? "register_user" : "login_user",
                             {{"email_id", email}, {"resend_otp", "N"}, {"t_c", "true"}});
    EXPECT_TRUE(asked && asked->jObject["response_code"] == 1) << (asked ? asked->jObject.dump() : "no reply");
    // Read only after the request has been answered. LatestCode returns an empty text when no mail
    // was found, which the length check below turns into a clear failure.
    const std::string code = server.LatestCode(email);
    EXPECT_EQ(code.size(), 6u);
    // The login field tells the server which of the two flows the code belongs to: "N" after
    // register_user, "Y" after login_user.
    auto valid = BeforeLogin("validate_otp", {{"email_id", email}, {"otp", code}, {"login", registering ? "N" : "Y"},
                                              {"aid", ""}});
    EXPECT_TRUE(valid);
    return valid ? valid->jObject : json();
  }

  // Declared before the frame so that it is built first and destroyed last, as the frame's
  // HttpSystem works on it until the engine has shut down.
  tl::CurlHttpClient curl;
  nettest::NetworkFrame frame;
};

// Starts a new server with its own data folder for each test, so no account or run carries over
// from one test to another.
class RealServerTest : public ::testing::Test {
 protected:
  // The server's constructor has no way to report a failed start, so it is checked here. A fatal
  // failure in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(server.running()) << "tidelark-server did not start"; }
  ServerProcess server;
};

// Repeats the main rows of the envelope table with replies from the real server, to show that both
// sides agree on the format.
TEST_F(RealServerTest, TheEnvelopeOfARunningServerDecidesBetweenPopupsAndTheCallback) {
  Client client(server);
  client.StartAsGuest();
  const std::string goodToken = client.frame.session.token;
  // A token this server did not issue, used to provoke the UA reply.
  const std::string wrongToken(64, 'a');

  struct Case {
    const char* name;
    std::string endpoint;
    NetworkManager::FormFields fields;
    std::string token;
    bool ignoreError;
    std::string callback;
    Calls calls;
  };
  const Calls denied = {"hide", "relaunch clear", std::string("popup ACCESS DENIED|") + kRefusedToken + "|GOT IT||back"};
  // The get_surf rows show two kinds of refusal. Without fields the request is malformed and comes
  // back as status E, which means a popup. With the unknown unit 999 it is well formed, so the
  // refusal comes with status S and reaches the callback as "ok 200".
  const Case cases[] = {
      {"success", "get_dashboarddetails", {}, goodToken, false, "ok 200", {}},
      {"E", "get_surf", {}, goodToken, false, "none", {"hide", "popup INFO|Invalid request|RETRY|QUIT|back"}},
      {"E, ignored", "get_surf", {}, goodToken, true, "error -1 Invalid request", {}},
      {"UA", "get_dashboarddetails", {}, wrongToken, false, "none", denied},
      {"UA, ignored all the same", "get_dashboarddetails", {}, wrongToken, true, "none", denied},
      {"a business refusal reaches the caller", "get_surf", {{"unit_id", "999"}, {"unit_type", "1"}}, goodToken, false,
       "ok 200", {}},
  };
  for (const Case& c : cases) {
    client.frame.ui = {};
    // Set for each row, since the rows mix good and wrong tokens. The relaunch after a UA is only
    // recorded by the double, so it does not clear the session here.
    client.frame.session.token = c.token;
    auto got = client.Api(c.endpoint, c.fields, c.ignoreError);
    EXPECT_EQ(got ? Describe(*got) : "none", c.callback) << c.name;
    EXPECT_EQ(client.frame.ui.calls, c.calls) << c.name;
  }

  // A refused API key on the remote configuration offers RETRY (restart) and QUIT.
  client.frame.ui = {};
  // Done last, because each request after it would carry the wrong key.
  client.frame.net->currentNetworkSO.xApiKey = "not-the-key";
  EXPECT_FALSE(client.RemoteConfig());
  EXPECT_EQ(client.frame.ui.calls, (Calls{"hide", "popup INFO|This app is not allowed here.|RETRY|QUIT|noback"}));
}

// Each row needs a server started with its own rules, so this test cannot use the fixture's single
// server.
TEST(RealServerSwitches, ForcedUpdateMaintenanceAndTransportFailure) {
  // Taken from the rules file, so that a changed wording there does not break the test.
  const json app = RulesFile()["app"];
  const std::string updateMsg = app["force_update_msg"], maintenanceMsg = app["maintenance_msg"];
  const std::string noNet = "timeout -1 Internet connection required to sync your data";
  struct Case {
    const char* name;
    json rules;
    bool stopServer;
    bool ignoreError;
    std::string callback;
    Calls calls;
  };
  // The 12 has to stay above the version code in the shipped settings, or no update is forced.
  // Maintenance times reach the popup as configured: 3725 stays 3725 seconds and is not converted.
  const Case cases[] = {
      {"forced update", {{"app", {{"min_app_ver", 12}}}}, false, false, "none",
       {"hide", "popup UPDATE|" + updateMsg + "|GOT IT||noback"}},
      {"forced update, ignored", {{"app", {{"min_app_ver", 12}}}}, false, true, "error -1 " + updateMsg, {}},
      {"maintenance", {{"app", {{"maintenance", true}, {"maintenance_time", 3725}}}}, false, false, "none",
       {"hide", "popup MAINTENANCE|" + maintenanceMsg + "|QUIT||noback", "maintenance seconds 3725"}},
      {"maintenance in days", {{"app", {{"maintenance", true}, {"maintenance_in_days", true}, {"maintenance_time", 2}}}},
       false, false, "none", {"hide", "popup MAINTENANCE|" + maintenanceMsg + "|QUIT||noback", "maintenance days 2"}},
      {"maintenance, ignored", {{"app", {{"maintenance", true}}}}, false, true, "error -1 " + maintenanceMsg, {}},
      {"server stopped", json::object(), true, false, "none",
       {"hide", "popup ALERT|Check your internet connection|RETRY|QUIT|noback"}},
      {"server stopped, ignored", json::object(), true, true, noNet, {}},
  };
  for (const Case& c : cases) {
    ServerProcess server(c.rules);
    ASSERT_TRUE(server.running()) << c.name;
    Client client(server);
    // Pretends that the mini overlay is up. Setting the field directly adds nothing to the call
    // list, so the list still starts with "hide".
    client.frame.ui.loading = 1;
    // Sets the API address by hand, which leaves the request under test as the only one sent.
    ASSERT_TRUE(client.frame.net->UpdateConfigValues(server.baseUrl()));
    // Not a token the server issued, and yet the rows expect the update and maintenance popups and
    // not ACCESS DENIED: those switches are answered ahead of the token check.
    client.frame.session.token = std::string(64, 'b');
    // Comes after the client has been given the address, so the request goes to a port where
    // nothing listens any more.
    if (c.stopServer) server.Stop();
    auto got = client.Api("get_dashboarddetails", {}, c.ignoreError);
    EXPECT_EQ(got ? Describe(*got) : "none", c.callback) << c.name;
    EXPECT_EQ(client.frame.ui.calls, c.calls) << c.name;
  }
}

// A client that missed the reply may send the same result again, so a repeat must be accepted
// without paying out twice.
TEST_F(RealServerTest, AScriptedSessionCreditsARunOnceHoweverOftenItsResultIsSent) {
  Client client(server);
  client.StartAsGuest();
  auto dashboard = client.Api("get_dashboarddetails");
  ASSERT_TRUE(dashboard);
  const int coinsBefore = dashboard->jObject["coin_balance"];
  const json character = dashboard->jObject["char_details"];
  // Guards the reads of the character's fields below.
  ASSERT_TRUE(character.contains("unit_id"));

  // Form fields are text. In the reply unit_id already is text, while unit_type is a number and
  // has to be converted.
  auto surf = client.Api("get_surf", {{"unit_id", character["unit_id"].get<std::string>()},
                                      {"unit_type", std::to_string(character["unit_type"].get<int>())}});
  ASSERT_TRUE(surf);
  ASSERT_EQ(surf->jObject["response_code"], 1) << surf->jObject.dump();
  // Comes as game_token in this reply and goes back as game_id with the result.
  const std::string gameId = surf->jObject["game_token"];

  // Sent at once, so a ride of two seconds: the most the clock's rounding lets a run claim.
  const json result = {{"score", 900}, {"coins", 10}, {"ride_time", 2}, {"distance", 30}, {"damage", 1}, {"xp", 6}};
  // The result is JSON packed as text into a single form field. Both uploads use this same value,
  // so the server sees the same run twice.
  const NetworkManager::FormFields upload = {
      {"game_id", gameId}, {"result", result.dump()}, {"missions", ""}, {"onboarding", "N"}};
  auto first = client.Api("update_score", upload);
  auto repeat = client.Api("update_score", upload);
  ASSERT_TRUE(first && repeat);
  ASSERT_EQ(first->jObject["response_code"], 1) << first->jObject.dump();
  EXPECT_EQ(repeat->jObject["response_code"], 1);
  // The repeat gets the same r_scr as the first answer, not a new one.
  EXPECT_EQ(repeat->jObject["r_scr"], first->jObject["r_scr"]);

  auto after = client.Api("get_dashboarddetails");
  ASSERT_TRUE(after);
  // The run brought 10 coins and was sent twice: a balance of 100 has to end at 110, not at 120.
  EXPECT_EQ(after->jObject["coin_balance"], coinsBefore + 10);

  // A result for a run the server does not know is a final answer, not an error popup.
  auto unknown = client.Api("update_score", {{"game_id", std::string(32, 'c')}, {"result", result.dump()},
                                             {"missions", ""}, {"onboarding", "N"}});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->jObject["status"], "S");
  EXPECT_NE(unknown->jObject["response_code"], 1);
  // The UI double was not reset in this test, so this covers every call since the client was made.
  EXPECT_TRUE(client.frame.ui.calls.empty());
}

TEST_F(RealServerTest, RegistrationByOneTimeCodeFromTheOutbox) {
  Client client(server);
  ASSERT_TRUE(client.frame.net->UpdateConfigValues(server.baseUrl()));
  const std::string email = "reg.one@example.com";
  auto asked = client.BeforeLogin("register_user", {{"email_id", email}, {"resend_otp", "N"}, {"t_c", "true"}});
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->jObject["response_code"], 1);
  EXPECT_TRUE(asked->jObject.contains("otp_retry") && asked->jObject.contains("otp_expiry"));
  const std::string code = server.LatestCode(email);
  ASSERT_EQ(code.size(), 6u);

  // Must differ from the real code, which could itself be 000000; the other value is used then.
  const std::string wrong = code == "000000" ? "111111" : "000000";
  // Sent before the right code, so the test also shows that one wrong try does not use the code
  // up.
  auto refused = client.BeforeLogin("validate_otp", {{"email_id", email}, {"otp", wrong}, {"login", "N"}, {"aid", ""}});
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->jObject["response_code"], 1);

  auto valid = client.BeforeLogin("validate_otp", {{"email_id", email}, {"otp", code}, {"login", "N"}, {"aid", ""}});
  ASSERT_TRUE(valid);
  ASSERT_EQ(valid->jObject["response_code"], 1) << valid->jObject.dump();
  // A new account has no other device signed in. The takeover test below expects "Y" in the same
  // field.
  EXPECT_EQ(valid->jObject["od_login"], "N");
  client.frame.session.email = email;
  client.frame.session.token = valid->jObject["token"];
  client.frame.session.aid = valid->jObject["aid"];
  auto dashboard = client.Api("get_dashboarddetails");
  ASSERT_TRUE(dashboard);
  EXPECT_EQ(dashboard->jObject["response_code"], 1);
  EXPECT_TRUE(client.frame.ui.calls.empty());
}

TEST(RealServerTakeover, ATakeoverMovesTheAccountAndTheOldDevicesTokenIsRefused) {
  // The second device asks for its code right after the first: no resend wait for this test.
  ServerProcess server(json{{"otp", {{"resend_wait_seconds", 0}}}});
  ASSERT_TRUE(server.running());
  // One client plays both devices in turn: the server tells them apart by device id and token.
  const std::string email = "mover@example.com";
  Client client(server);
  ASSERT_TRUE(client.frame.net->UpdateConfigValues(server.baseUrl()));
  auto& session = client.frame.session;
  // Set before the first request, because the account gets tied to the device that registers it.
  session.deviceId = "device-A";
  const json registered = client.SignInWithCode(server, email, true);
  ASSERT_EQ(registered.value("response_code", 0), 1) << registered.dump();
  session.email = email;
  session.token = registered["token"];
  session.aid = registered["aid"];
  // Shows that the first device's token works before the takeover, so its refusal at the end can
  // only come from what happens in between.
  ASSERT_TRUE(client.Api("get_dashboarddetails"));
  // Kept aside, since the session is wiped next.
  const std::string tokenA = session.token;

  // Assigns through the reference, so the manager goes on reading the same object, now with no
  // email, aid or token, as on a device that has never signed in.
  session = {};
  session.deviceId = "device-B";
  const json login = client.SignInWithCode(server, email, false);
  ASSERT_EQ(login.value("response_code", 0), 1) << login.dump();
  EXPECT_EQ(login["od_login"], "Y");
  // The validate_otp token is only a grant to move the account: it opens no session by itself.
  session.email = email;
  session.aid = login["aid"];
  session.token = login["token"];
  EXPECT_FALSE(client.Api("get_dashboarddetails"));
  // Protects the index below. Entry 0 is "hide" and entry 1 is the relaunch that marks a refused
  // token.
  ASSERT_GE(client.frame.ui.calls.size(), 2u);
  EXPECT_EQ(client.frame.ui.calls[1], "relaunch clear");
  client.frame.ui = {};

  // Sent with the grant as its token. The reply brings the token that opens the session on device
  // B.
  auto moved = client.Api("update_otherdevicelogin");
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->jObject["response_code"], 1) << moved->jObject.dump();
  // Saved before the new token replaces it, to try it a second time further down.
  const std::string grant = session.token;
  session.token = moved->jObject["token"];
  auto dashboard = client.Api("get_dashboarddetails");
  ASSERT_TRUE(dashboard);
  EXPECT_EQ(dashboard->jObject["response_code"], 1);
  EXPECT_TRUE(client.frame.ui.calls.empty());

  // The grant is spent, and the first device's session has ended.
  session.token = grant;
  EXPECT_FALSE(client.Api("update_otherdevicelogin"));
  client.frame.ui = {};
  // Device id and token are put back together, so the refusal is due to the ended session and not
  // to a token used from the wrong device.
  session.deviceId = "device-A";
  session.token = tokenA;
  EXPECT_FALSE(client.Api("get_dashboarddetails"));
  EXPECT_EQ(client.frame.ui.calls,
            (Calls{"hide", "relaunch clear", std::string("popup ACCESS DENIED|") + kRefusedToken + "|GOT IT||back"}));
}

}  // namespace
