/*
 * Drives NetworkManager through a fake HTTP client and a recording UI, then checks the address
 * rule and the settings file on their own. The fixture gives the manager an API base address and a
 * signed-in session. A test sends a request, answers it by hand through the fake client, and ticks
 * the engine so that the reply is handled. Results are read from the requests the client kept,
 * from the ordered call list of the UI double and from the ResponseData given to the callback, if
 * it ran.
 */
#include "game/net/network_manager.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/net/fake_http_client.hpp"
#include "engine/platform/fake_app_host.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "engine/storage/file_io.hpp"
#include "game/net/server_address.hpp"
#include "tests/game/net/network_test_support.hpp"

namespace {

using nettest::Describe;
using nlohmann::json;

// The host here differs from the API host set by the fixture, so a request's URL shows which of
// the two base addresses it was built on. Version code 11 comes back as the form text "11" in the
// expected requests.
NetworkSO Settings() {
  NetworkSO so;
  so.baseRemoteApiUrl = "https://config.tidelark.test/";
  so.xApiKey = "key-abc";
  so.appVersionCode = 11;
  return so;
}

// Gives the first field with exactly this name. The "<absent>" marker keeps a field that was not
// sent apart from one sent empty: logout sends email_id as "", while a remote configuration
// request without an email leaves the field out.
std::string FormValue(const tl::HttpRequest& request, const std::string& name) {
  for (const auto& [k, v] : request.form) {
    if (k == name) return v;
  }
  return "<absent>";
}

// Uses the same marker as FormValue, so a table row can state that Authorization must not be sent.
// The comparison is case-sensitive, so the spelling of the header name is checked too.
std::string HeaderValue(const tl::HttpRequest& request, const std::string& name) {
  for (const auto& [k, v] : request.headers) {
    if (k == name) return v;
  }
  return "<absent>";
}

// Each test gets a new fixture, and with it a new engine, manager and client. The session is
// filled in after the manager exists, which works because the manager holds a pointer to it and
// the fields are assigned in place.
class NetworkManagerTest : public ::testing::Test {
 protected:
  NetworkManagerTest() : frame(client, Settings()) {
    frame.net->UpdateConfigValues("https://api.tidelark.test/v1/");
    frame.session = {};
    frame.session.email = "sam@example.com";
    frame.session.aid = "A42";
    frame.session.token = "raw-session-token";
  }

  /// Sends one request and answers it with `reply`; returns what reached the callback, if anything.
  std::optional<ResponseData> Exchange(std::function<void(NetworkManager::ResponseCallback)> send,
                                       tl::HttpResponse reply) {
    // Stays empty unless the callback runs, which is how a test tells a reply that ended in a
    // popup from one handed to the caller. The lambda writes to this local by reference, so the
    // reply has to be handled before the method returns.
    std::optional<ResponseData> got;
    send([&](const ResponseData& r) { got = r; });
    // Answers the request that has waited longest, so a test with other requests still in flight
    // has to reply by id instead. The tick that follows lets the manager handle the reply.
    EXPECT_TRUE(client.ReplyOldest(std::move(reply)));
    frame.engine.Tick();
    return got;
  }

  // Must stay declared before the frame: the frame's HttpSystem is built on this client, and
  // members are destroyed in reverse order, so the client outlives the engine shutdown.
  tl::FakeHttpClient client;
  nettest::NetworkFrame frame;
};

// Sends five requests without answering any, then compares them by position with the table, so the
// rows must keep the order of the calls.
TEST_F(NetworkManagerTest, EachKindOfRequestAddsItsFieldsHeadersAddressAndTimeOut) {
  NetworkManager& net = *frame.net;
  net.GetRemoteConfigData(nullptr);
  // No account is signed in yet at this stage, so the typed email_id is sent as given and neither
  // aid nor Authorization goes along. The last argument is in seconds: 45 becomes 45000 ms.
  net.GetApiData_BeforeLogin("login_user", {{"email_id", "typed@example.com"}}, nullptr, 0.f, 45);
  net.GetApiData("get_surf", {{"unit_id", "7"}, {"email_id", "ignored@example.com"}}, nullptr, false, 0.f, false, 20);
  // Affects just the two requests below, as the first three have already been built. Without an
  // email the remote configuration request drops the field, but logout still sends it empty.
  frame.session.email.clear();
  net.GetRemoteConfigData(nullptr);
  // Passes no time-out, so its row pins the default of 10 seconds, seen as 10000 ms.
  net.GetApiData("logout", {}, nullptr);

  struct Expect {
    std::string url;
    long timeoutMs;
    std::vector<std::pair<std::string, std::string>> form;  // "<absent>" for a field that must be missing
    std::string authorization;
  };
  const Expect expected[] = {
      {"https://config.tidelark.test/get_remoteconfig", 20000,
       {{"app_ver", "11"}, {"device_id", "device-1"}, {"platform", "1"}, {"email_id", "sam@example.com"}, {"aid", "<absent>"}},
       "<absent>"},
      {"https://api.tidelark.test/v1/login_user", 45000,
       {{"app_ver", "11"}, {"email_id", "typed@example.com"}, {"aid", "<absent>"}}, "<absent>"},
      {"https://api.tidelark.test/v1/get_surf", 20000,
       {{"unit_id", "7"}, {"email_id", "sam@example.com"}, {"aid", "A42"}, {"platform", "1"}}, "raw-session-token"},
      {"https://config.tidelark.test/get_remoteconfig", 20000, {{"email_id", "<absent>"}}, "<absent>"},
      {"https://api.tidelark.test/v1/logout", 10000, {{"email_id", ""}, {"aid", "A42"}}, "raw-session-token"},
  };
  // Has to be fatal, because the loop below indexes the sent requests by the size of the table.
  ASSERT_EQ(client.sent().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const tl::HttpRequest& sent = client.sent()[i];
    const Expect& e = expected[i];
    EXPECT_EQ(sent.method, tl::HttpMethod::Post) << i;
    EXPECT_EQ(sent.url, e.url) << i;
    EXPECT_EQ(sent.timeoutMs, e.timeoutMs) << i;
    EXPECT_EQ(HeaderValue(sent, "x-api-key"), "key-abc") << i;
    EXPECT_EQ(HeaderValue(sent, "Authorization"), e.authorization) << i;
    // Checks the listed fields and no others, so a row names what matters to it and a request may
    // carry more.
    for (const auto& [name, value] : e.form) EXPECT_EQ(FormValue(sent, name), value) << i << " " << name;
  }
}

// The envelope decision table: what each reply becomes with and without ignoreError.
TEST_F(NetworkManagerTest, TheReplyEnvelopeDecidesBetweenPopupsAndTheCallback) {
  using Calls = std::vector<std::string>;
  // Quotes, an ampersand and tags have to reach the popup and the callback exactly as the server
  // sent them, with no escaping or stripping.
  const std::string quoted = "Say \"hi\" & <b>bye</b>";
  const json e = {{"status", "E"}, {"msg", quoted}, {"response_code", 0}};
  const json ua = {{"status", "UA"}, {"msg", "Your session has ended."}, {"response_code", 0}};
  // Builds a reply whose status is S, so that the app_config switches alone decide the outcome.
  // The switches are the texts "Y" and "N", while MaintenanceTime is a number.
  auto withConfig = [](const char* force, const char* maintenance, const char* days) {
    return json{{"status", "S"},
                {"msg", "Come back later"},
                {"response_code", 0},
                {"app_config",
                 {{"ForceUpdate", force},
                  {"UpdateAppURL", "https://store.test/tidelark"},
                  {"Maintenance", maintenance},
                  {"IsTimerRunInDays", days},
                  {"MaintenanceTime", 3}}}};
  };
  const tl::HttpResponse timeOut = tl::FakeHttpClient::Fail(tl::HttpError::TimedOut);
  auto ok = [](const json& body) { return tl::FakeHttpClient::Make(200, body.dump()); };
  // The overlay is hidden before the popup is shown, and the order of the list checks that.
  // Transport failures, HTTP errors and bodies that are no usable envelope all end in this same
  // popup.
  const Calls alert = {"hide", "popup ALERT|Check your internet connection|RETRY|QUIT|noback"};
  // The -1 stands where no HTTP status is available. An ignored 500 gives the same text with 500
  // in its place.
  const std::string noNet = "timeout -1 Internet connection required to sync your data";

  // One reply with the flags of its request, and the two places where the result can show: the
  // callback and the UI. An empty call list means that nothing at all was shown.
  struct Case {
    const char* name;
    tl::HttpResponse reply;
    bool ignoreError;
    bool showQuitOnError;
    std::string callback;  // "none" when the callback must not run
    Calls calls;
  };
  const Case cases[] = {
      {"time-out", timeOut, false, true, "none", alert},
      {"no connection", tl::FakeHttpClient::Fail(tl::HttpError::CouldNotConnect), false, true, "none", alert},
      {"500 with an envelope", tl::FakeHttpClient::Make(500, R"({"status":"S","response_code":1})"), false, true,
       "none", alert},
      {"not JSON", tl::FakeHttpClient::Make(200, "<html>proxy</html>"), false, true, "none", alert},
      {"JSON array", tl::FakeHttpClient::Make(200, R"([{"status":"S"}])"), false, true, "none", alert},
      {"no status", tl::FakeHttpClient::Make(200, R"({"msg":"x","response_code":1})"), false, true, "none", alert},
      {"status not text", tl::FakeHttpClient::Make(200, R"({"status":1})"), false, true, "none", alert},
      {"time-out, ignored", timeOut, true, true, noNet, {}},
      // The caller learns the status of a reply that had no envelope (a body too large is final).
      {"500, ignored", tl::FakeHttpClient::Make(500, "{}"), true, true,
       "timeout 500 Internet connection required to sync your data", {}},
      {"UA", ok(ua), false, true, "none",
       {"hide", "relaunch clear", "popup ACCESS DENIED|Your session has ended.|GOT IT||back"}},
      {"UA, ignored all the same", ok(ua), true, true, "none",
       {"hide", "relaunch clear", "popup ACCESS DENIED|Your session has ended.|GOT IT||back"}},
      {"E with QUIT", ok(e), false, true, "none", {"hide", "popup INFO|" + quoted + "|RETRY|QUIT|back"}},
      {"E with CANCEL", ok(e), false, false, "none", {"hide", "popup INFO|" + quoted + "|RETRY|CANCEL|back"}},
      {"E, ignored", ok(e), true, true, "error -1 " + quoted, {}},
      {"forced update", ok(withConfig("Y", "N", "N")), false, true, "none",
       {"hide", "popup UPDATE|Come back later|GOT IT||noback"}},
      {"forced update wins over maintenance", ok(withConfig("Y", "Y", "N")), false, true, "none",
       {"hide", "popup UPDATE|Come back later|GOT IT||noback"}},
      {"maintenance in seconds", ok(withConfig("N", "Y", "N")), false, true, "none",
       {"hide", "popup MAINTENANCE|Come back later|QUIT||noback", "maintenance seconds 3"}},
      {"maintenance in days", ok(withConfig("N", "Y", "Y")), false, true, "none",
       {"hide", "popup MAINTENANCE|Come back later|QUIT||noback", "maintenance days 3"}},
      {"forced update, ignored", ok(withConfig("Y", "N", "N")), true, true, "error -1 Come back later", {}},
      {"maintenance, ignored", ok(withConfig("N", "Y", "N")), true, true, "error -1 Come back later", {}},
      {"S with both switches off", ok(withConfig("N", "N", "N")), false, true, "ok 200", {}},
      {"any other status is a success", ok({{"status", "X"}, {"response_code", 3}}), false, true, "ok 200", {}},
  };
  for (const Case& c : cases) {
    // Assigns into the existing object, so the pointer the manager holds stays good while the
    // calls of the previous row are dropped.
    frame.ui = {};
    auto got = Exchange([&](auto cb) { frame.net->GetApiData("get_surf", {}, cb, c.ignoreError, 0, false, 10, c.showQuitOnError); },
                        c.reply);
    EXPECT_EQ(got ? Describe(*got) : "none", c.callback) << c.name;
    EXPECT_EQ(frame.ui.calls, c.calls) << c.name;
    // Describe prints just the status code of a success, so this checks that the caller gets the
    // envelope itself. Failed results carry their msg in jObject instead, which Describe has
    // already compared.
    if (got && !got->isError && !got->isTimeOut) {
      EXPECT_TRUE(got->jObject.contains("status")) << c.name;
    }
  }
  // Each row's request must be finished, including those that ended in a popup: an open popup does
  // not count as a pending request.
  EXPECT_EQ(frame.net->PendingRequests(), 0u);
}

// For an ordinary request UA relaunches at once and then shows ACCESS DENIED. For the remote
// configuration the relaunch waits for the RETRY button, so a refusal that persists cannot restart
// the game in a loop.
TEST_F(NetworkManagerTest, ARefusedRemoteConfigurationOffersRetryOrQuitInsteadOfRestarting) {
  auto got = Exchange([&](auto cb) { frame.net->GetRemoteConfigData(cb); },
                      tl::FakeHttpClient::Make(200, R"({"status":"UA","msg":"Old app"})"));
  EXPECT_FALSE(got);
  EXPECT_EQ(frame.ui.calls, (std::vector<std::string>{"hide", "popup INFO|Old app|RETRY|QUIT|noback"}));
  // The double only records, so both buttons of one popup can be pressed in turn: RETRY adds
  // "relaunch clear" and QUIT adds "quit".
  frame.ui.last().yes();
  frame.ui.last().no();
  EXPECT_EQ(frame.ui.calls,
            (std::vector<std::string>{"hide", "popup INFO|Old app|RETRY|QUIT|noback", "relaunch clear", "quit"}));
}

// Two things happen on RETRY: the registered retry runs once, and the overlay that was up before
// the failure comes back.
TEST_F(NetworkManagerTest, RetryShowsTheOverlayThatWasUpAndRunsTheRequestsOwnRetry) {
  struct Case {
    const char* name;
    tl::HttpResponse reply;
    // Uses the codes of the UI double: 0 for no overlay, 1 for the mini one, 2 for the full one.
    int loadingBefore;
    std::string shownOnRetry;  // empty: no overlay
  };
  const auto e = tl::FakeHttpClient::Make(200, R"({"status":"E","msg":"busy"})");
  const auto down = tl::FakeHttpClient::Fail(tl::HttpError::CouldNotConnect);
  // The two kinds of failure differ only when no overlay was up: a transport failure then shows
  // the full one, while a server error shows none.
  const Case cases[] = {
      {"transport, mini up", down, 1, "show mini"}, {"transport, full up", down, 2, "show full"},
      {"transport, none up", down, 0, "show full"}, {"E, mini up", e, 1, "show mini"},
      {"E, full up", e, 2, "show full"},            {"E, none up", e, 0, ""},
  };
  for (const Case& c : cases) {
    frame.ui = {};
    // Set before the request goes out. Handling the failure hides the overlay and resets this to
    // 0, so the manager has to remember the earlier value for RETRY to bring it back.
    frame.ui.loading = c.loadingBefore;
    int retries = 0;
    frame.net->RegisterTimeOutErrorCallbacks([&] { ++retries; }, nullptr);
    Exchange([&](auto cb) { frame.net->GetApiData("get_missions", {}, cb); }, c.reply);
    ASSERT_EQ(frame.ui.popups.size(), 1u) << c.name;
    // Clears the calls but keeps the popups, so the button can still be pressed and the list then
    // holds only what the press caused.
    frame.ui.calls.clear();
    frame.ui.last().yes();
    EXPECT_EQ(retries, 1) << c.name;
    EXPECT_EQ(frame.ui.calls, c.shownOnRetry.empty() ? std::vector<std::string>{} : std::vector{c.shownOnRetry})
        << c.name;
  }
}

// A registration goes to the next request sent and to no other. Were it shared, a failure of B
// would run the actions meant for A.
TEST_F(NetworkManagerTest, RetryAndCancelBelongToTheRequestTheyWereRegisteredFor) {
  std::vector<std::string> ran;
  frame.net->RegisterTimeOutErrorCallbacks([&] { ran.push_back("retry A"); }, [&] { ran.push_back("cancel A"); });
  frame.net->GetApiData("claim_reward", {}, nullptr, false, 0, false, 10, false);  // A
  frame.net->GetApiData("get_missions", {}, nullptr, false, 0, false, 10, false);  // B, sent before A's reply
  const auto e = tl::FakeHttpClient::Make(200, R"({"status":"E","msg":"busy"})");
  // Requests are pending in the order they were sent, so index 1 is B. Answering it ahead of A is
  // what would expose a shared registration.
  ASSERT_TRUE(client.Reply(client.pending()[1].id, e));  // B fails first: it has no actions
  frame.engine.Tick();
  ASSERT_EQ(frame.ui.popups.size(), 1u);
  frame.ui.popups[0].no();
  frame.ui.popups[0].yes();
  EXPECT_TRUE(ran.empty());
  // With B answered, A is the oldest one left. Its popup is the second, and CANCEL there runs
  // "cancel A".
  ASSERT_TRUE(client.ReplyOldest(e));  // then A: its own CANCEL
  frame.engine.Tick();
  ASSERT_EQ(frame.ui.popups.size(), 2u);
  frame.ui.popups[1].no();
  EXPECT_EQ(ran, (std::vector<std::string>{"cancel A"}));
  // A reply that went through ends the registration: a later failure runs nothing of A's.
  frame.net->RegisterTimeOutErrorCallbacks([&] { ran.push_back("retry C"); }, nullptr);
  // Takes the registration of C and succeeds, which ends it. The request after it fails with
  // nothing registered, so its RETRY must leave the list as it was.
  Exchange([&](auto cb) { frame.net->GetApiData("get_missions", {}, cb); },
           tl::FakeHttpClient::Make(200, R"({"status":"S","response_code":1})"));
  Exchange([&](auto cb) { frame.net->GetApiData("get_missions", {}, cb); }, e);
  frame.ui.popups.back().yes();
  EXPECT_EQ(ran, (std::vector<std::string>{"cancel A"}));
}

// The same button slot has two meanings: as QUIT it closes the game and skips the registered
// cancel action, as CANCEL it runs that action and the game goes on.
TEST_F(NetworkManagerTest, ServerErrorQuitAndCancelButtons) {
  const auto e = tl::FakeHttpClient::Make(200, R"({"status":"E","msg":"busy"})");
  int cancels = 0;
  frame.net->RegisterTimeOutErrorCallbacks(nullptr, [&] { ++cancels; });
  Exchange([&](auto cb) { frame.net->GetApiData("a", {}, cb, false, 0, false, 10, true); }, e);
  frame.ui.last().no();
  EXPECT_EQ(frame.ui.calls.back(), "quit");
  EXPECT_EQ(cancels, 0);
  // Registered anew because the first registration went with the request above.
  frame.net->RegisterTimeOutErrorCallbacks(nullptr, [&] { ++cancels; });
  Exchange([&](auto cb) { frame.net->GetApiData("a", {}, cb, false, 0, false, 10, false); }, e);
  frame.ui.last().no();
  EXPECT_EQ(cancels, 1);
  EXPECT_NE(frame.ui.calls.back(), "quit");
}

TEST_F(NetworkManagerTest, TheUpdateButtonOpensOnlyAnHttpsStorePageThenQuits) {
  tl::FakeAppHost host;
  // Installs a pointer to a local object, so it has to be taken out again before the test ends.
  tl::AppHost::Install(&host);
  // All three addresses lead to quit, but only the https one is opened first, so the host's list
  // ends with a single entry.
  for (const char* url : {"https://store.test/tidelark", "javascript:alert(1)", "http://store.test/x"}) {
    const json reply = {{"status", "S"}, {"msg", "Update"}, {"app_config", {{"ForceUpdate", "Y"}, {"UpdateAppURL", url}}}};
    Exchange([&](auto cb) { frame.net->GetApiData("a", {}, cb); }, tl::FakeHttpClient::Make(200, reply.dump()));
    frame.ui.last().yes();
    EXPECT_EQ(frame.ui.calls.back(), "quit") << url;
  }
  EXPECT_EQ(host.openedUrls, (std::vector<std::string>{"https://store.test/tidelark"}));
  tl::AppHost::Install(nullptr);
}

TEST_F(NetworkManagerTest, SuccessHandsTheReplyWithHeadersAndTheAdSwitchToTheCaller) {
  // The server's switch says that there are no ads, while the session stores whether ads may be
  // shown, so true here must arrive as false.
  auto reply = tl::FakeHttpClient::Make(200, R"({"status":"S","response_code":1,"coin_balance":12,
                                               "user_settings":{"no_ads":true}})");
  reply.headers["x-request-id"] = "r1";
  auto got = Exchange([&](auto cb) { frame.net->GetApiData("get_dashboarddetails", {}, cb); }, reply);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->statusCode, 200);
  EXPECT_EQ(got->jObject["coin_balance"], 12);
  EXPECT_EQ(got->responseHeaders.at("x-request-id"), "r1");
  // The printed form holds the response headers and leaves out the body.
  EXPECT_EQ(got->ToPrint(), "x-request-id: r1");
  // Compared as an optional, so that a switch that was never set does not pass for false.
  EXPECT_EQ(frame.session.canShowAds, std::optional<bool>(false));
}

TEST_F(NetworkManagerTest, LogsNameTheEndpointAndStatusButNeverTheTokenOrTheBody) {
  // Must exist before the first request, so that it receives the lines that request logs.
  tl::RecordingLogSink logs;
  // A short, unusual text for each place that must stay out of the log: the token in a header, the
  // nickname in a form field, and one in the bodies of both a success and a failure.
  frame.session.token = "tk7QZ";
  Exchange([&](auto cb) { frame.net->GetApiData("get_dashboarddetails", {{"nickname", "fld9X"}}, cb); },
           tl::FakeHttpClient::Make(200, R"({"status":"S","response_code":1,"secret":"bdy4W"})"));
  Exchange([&](auto cb) { frame.net->GetApiData("get_surf", {}, cb); },
           tl::FakeHttpClient::Make(503, R"({"status":"E","msg":"bdy4W"})"));
  EXPECT_TRUE(logs.Contains("get_dashboarddetails"));
  EXPECT_TRUE(logs.Contains("status S"));
  EXPECT_TRUE(logs.Contains("HTTP 503"));
  for (const auto& line : logs.lines) {
    for (const char* secret : {"tk7QZ", "fld9X", "bdy4W"}) {
      EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
    }
    // Only a failure names the address it tried, so the player can tell a wrong one.
    const bool failure = line.message.find("HTTP 503") != std::string::npos;
    // Compares two truths, so it works both ways: the line about the 503 must name the host, and
    // no other line may.
    EXPECT_EQ(line.message.find("api.tidelark.test") != std::string::npos, failure) << line.message;
  }
}

TEST_F(NetworkManagerTest, AManagerDestroyedWithARequestInFlightCancelsItAndNeverCallsBack) {
  bool called = false;
  frame.net->GetApiData("get_surf", {}, [&](const ResponseData&) { called = true; });
  ASSERT_EQ(client.InFlight(), 1u);
  // The destruction is checked after a tick. From here on the test uses NetworkManager::instance
  // and the client, not frame.net, whose object is gone.
  tl::Destroy(frame.net->gameObject());
  frame.engine.Tick();
  EXPECT_EQ(client.InFlight(), 0u);
  EXPECT_EQ(NetworkManager::instance, nullptr);
  EXPECT_FALSE(called);
}

// The static instance must still be the first manager after a tick has passed with the second one
// added.
TEST_F(NetworkManagerTest, ASecondManagerDestroysItselfAndLeavesTheFirstAsInstance) {
  NetworkManager* first = frame.net;
  tl::GameObject* other = tl::CreateGameObject("Copy");
  other->AddComponent<NetworkManager>(Settings());
  frame.engine.Tick();
  EXPECT_EQ(NetworkManager::instance, first);
}

TEST(ServerAddress, OnlyHttpsOrLoopbackHttpIsAccepted) {
  struct Case {
    const char* url;
    bool accepted;
  };
  const Case cases[] = {
      {"https://api.tidelark.test/", true},   {"HTTPS://API.TIDELARK.TEST/v1/", true},
      {"https://api.tidelark.test:8443", true}, {"http://127.0.0.1:8700/", true},
      {"http://127.8.9.10/", true},           {"http://localhost:8700/", true},
      {"http://[::1]:8700/", true},           {"http://api.tidelark.test/", false},
      {"http://10.0.0.1/", false},            {"http://127.0.0.1.evil.test/", false},
      {"http://127.0.0.1@evil.test/", false}, {"https://user@api.tidelark.test/", false},
      {"ftp://api.tidelark.test/", false},    {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},         {"https://", false},
      {"https://api.tidelark.test/a b", false}, {"https://api.tidelark.test/\r\nX: y", false},
      {"", false},                            {"http://127.0.0.256/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptedServerUrl(c.url), c.accepted) << c.url;
}

// A refusal returns false and leaves the address set by the fixture in use, so a bad value from a
// reply cannot cut the client off from its server.
TEST_F(NetworkManagerTest, ARefusedBaseAddressKeepsTheOldOne) {
  EXPECT_FALSE(frame.net->UpdateConfigValues("http://api.tidelark.test/"));
  EXPECT_EQ(frame.net->api_base_url, "https://api.tidelark.test/v1/");
  EXPECT_TRUE(frame.net->UpdateConfigValues("http://127.0.0.1:9000/"));
  EXPECT_EQ(frame.net->api_base_url, "http://127.0.0.1:9000/");
}

TEST(NetworkSOFile, TheShippedSettingsCarryTheServersDevelopmentKey) {
  std::string error;
  auto so = NetworkSO::Load(std::string(TL_SOURCE_DIR) + "/content/resources/NetworkConfigSO.json", &error);
  ASSERT_TRUE(so) << error;
  tl::FileReadResult dev = tl::ReadFile(std::string(TL_SOURCE_DIR) + "/server/config/dev.json");
  ASSERT_TRUE(dev.ok());
  // The two files have to change together. The tests that run a real server use this same pair, so
  // a key changed in one place would get their requests refused.
  EXPECT_EQ(so->xApiKey, json::parse(dev.bytes).at("api_key").get<std::string>());
  EXPECT_TRUE(IsAcceptedServerUrl(so->GetRemoteApiUrl()));
  EXPECT_EQ(so->getTokenHeaderDic(), (std::map<std::string, std::string>{{"x-api-key", so->xApiKey}}));
  // In turn: JSON that is not an object, a key of the wrong type, a time-out of zero, and text
  // that is not JSON.
  for (const char* bad : {"[]", R"({"xApiKey": 5})", R"({"remoteConfigTimeOut": 0})", "not json"}) {
    EXPECT_FALSE(NetworkSO::FromJson(bad, &error)) << bad;
  }
}

}  // namespace
