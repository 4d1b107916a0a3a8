// The session flow from start-up to the main menu, against a scripted network.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/fake_http_client.hpp"
#include "engine/storage/player_prefs.hpp"
#include "game/screens/session_flow_hooks.hpp"
#include "tests/game/screens/session_test_support.hpp"

namespace {

using nlohmann::json;
using session_testing::Join;
using session_testing::SessionLobby;
using session_testing::TempFolder;

// The configuration request goes to this host. The other base address arrives inside the
// configuration reply, so a test can tell a value that was read from one that was built in.
constexpr const char* kConfigHost = "https://config.test/";
constexpr const char* kApiBase = "https://api.test/";
// The third field is JSON kept as text. The resend must pass it on unchanged, which ResendTable
// checks by comparing the whole string.
const SurfResultData kPendingRun{"game-41", "", R"({"score":120,"coins":3,"ride_time":9,"distance":40,"damage":1,"xp":2})"};

// Builds a successful reply and lets the caller overwrite parts of it. The update replaces whole
// top-level keys, so Done({{"response_code", 0}}) keeps status "S" but becomes a refusal.
json Done(json extra = json::object()) {
  json reply = {{"status", "S"}, {"msg", "ok"}, {"response_code", 1}};
  reply.update(extra);
  return reply;
}

// The address is a parameter so that the failure cases can pass an empty or non-http one while the
// rest of the configuration stays valid.
json Config(const std::string& apiBase) {
  return Done({{"api_base_url", apiBase},
               {"t_c", "https://terms.test/"},
               {"profile_pic", "https://pics.test/"},
               {"ADS_SETTINGS", {{"enable_ads", true}, {"ads_duration", 30}}}});
}

// The coin balance appears both at the top level and inside player_details, so a test that changes
// it has to change both. Energy comes at the top level alone. The explicit json::array makes upgr
// a list holding one object.
json Dashboard(const std::string& unitId) {
  return Done({{"char_details", {{"unit_id", unitId}, {"unit_type", 1}, {"gender", 1}}},
               {"player_details", {{"nickname", "Kai"}, {"coin_balance", 640}, {"cs_btn", "Y"}, {"rem_time", ""}}},
               {"coin_balance", 640},
               {"energy_balance", 4},
               {"referral_details", {{"r_code", "KAI123"}}},
               {"upgr", json::array({{{"id", 1}, {"title", "Magnet"}}})},
               {"settings", {{"info", "Surf safe"}}},
               {"onboarding", "Y"}});
}

/// The server as the test scripts it: one reply per endpoint ("fail" = no connection).
class ScriptedServer {
 public:
  // The defaults lead a stored session all the way to the main menu. A test replaces the one reply
  // it cares about and leaves the others as they are.
  std::map<std::string, json> replies = {{"get_remoteconfig", Config(kApiBase)},
                                         {"check_logindetails", Done({{"l_code", 0}, {"od_login", "N"}})},
                                         {"get_dashboarddetails", Dashboard("7")},
                                         {"update_score", Done({{"relaunch", "N"}})},
                                         {"update_otherdevicelogin", Done({{"token", "token-new"}})},
                                         {"logout", Done()}};
  std::vector<std::string> endpoints;
  std::map<std::string, std::string> authorization;  // the last Authorization header per endpoint
  std::map<std::string, tl::HttpFields> forms;

  // The responder captures this object, so the server has to stay in place for as long as the
  // client can send. It looks replies up at request time, so a reply changed between two runs
  // takes effect at once.
  void Attach(tl::FakeHttpClient& client) {
    client.responder = [this](const tl::HttpRequest& request) -> std::optional<tl::HttpResponse> {
      const std::string endpoint = request.url.substr(request.url.find_last_of('/') + 1);
      endpoints.push_back(endpoint);
      for (const auto& [name, value] : request.headers) {
        if (name == "Authorization") authorization[endpoint] = value;
      }
      // A repeated request overwrites the earlier form, so tests see the last one sent; the
      // endpoints list keeps every request in order.
      forms[endpoint] = request.form;
      auto it = replies.find(endpoint);
      // An endpoint without a scripted reply has already been recorded above, so an unexpected
      // request still shows up in the comparison of endpoints.
      if (it == replies.end()) return std::nullopt;
      // The plain string "fail" stands for a lost connection. Real replies are JSON objects and
      // cannot equal it.
      if (it->second == "fail") return tl::FakeHttpClient::Fail(tl::HttpError::CouldNotConnect);
      // Every scripted answer has HTTP status 200; refusals and server errors are told through
      // status and response_code in the body.
      return tl::FakeHttpClient::Make(200, it->second.dump());
    };
  }
};

std::string FormValue(const tl::HttpFields& form, const std::string& key) {
  for (const auto& [name, value] : form) {
    if (name == key) return value;
  }
  return "<none>";
}

/// A case's name as a test name: every character that is not a letter or digit becomes '_'.
struct CaseName {
  // Works for any case struct with a name member. GoogleTest wants unique names made of letters,
  // digits and underscores, so two names in a table must differ in more than punctuation: "no
  // token" and "no-token" would both become "no_token".
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
    return n;
  }
};

class SessionFlow : public ::testing::Test {
 protected:
  SessionFlow() { server.Attach(client); }
  ~SessionFlow() override {
    // The hooks and the deep link are static and outlive the fixture. Without this reset, a hook
    // that captured a test's local variables would still be set when the next test starts.
    SessionFlowHooks::Reset();
    ScreensManager::deepLinkScreen = ScreenName::None;
  }

  // Runs from the initializer of lobby, while the fixture is still being built, so it may use
  // constants but not members declared after lobby.
  NetworkSO Settings() const {
    NetworkSO so;
    so.baseRemoteApiUrl = kConfigHost;
    so.xApiKey = "key";
    return so;
  }
  /// Stores a session (and a selected character) as an earlier run of the app left it.
  void StoreSession(const std::string& token) {
    // Has to be called before lobby.Start, because the start-up reads the record from disk. Fields
    // not set here keep the defaults of Player_Details, so there are no balances and no guest
    // secret.
    Player_Details record;
    record._token = token;
    record._emailId = "kai@example.com";
    record._orvaleId = "aid-1";
    lobby.WritePlayerRecord(record);
  }
  // A fixed number of frames, not a wait for a condition, so the tests also notice a request or
  // popup that comes after the flow should have settled.
  void Run(int frames = 200) { lobby.Frames(frames); }
  ScreenName Current() const { return lobby.navigator->currentScreen(); }
  // Popups that were already answered stay in the list, so a RETRY that fails again gives two
  // entries. Each summary reads title|message|first button|second button|back or noback.
  std::string Popups() const {
    std::vector<std::string> out;
    for (const auto& p : lobby.navigator->popups) out.push_back(p.Summary());
    return Join(out);
  }

  // The order matters: lobby takes the client and the folder path in its initializer, so both must
  // be declared before it. Being last, it is also destroyed first, while the client and the server
  // it talks to still exist.
  TempFolder folder;
  tl::FakeHttpClient client;
  ScriptedServer server;
  SessionLobby lobby{client, Settings(), folder.path};
};

// One row scripts the server and one button press, then states the whole outcome. Replies listed
// here replace the server's defaults by endpoint; the others keep leading to the main menu.
struct FlowCase {
  const char* name;
  const char* token;  // stored before start; "" = none
  std::map<std::string, json> replies;
  const char* press;  // popup button pressed once the flow settles: "yes", "no" or ""
  // Names in the order sent, joined by spaces. The test filters update_score out, so it must not
  // be listed here.
  const char* endpoints;
  ScreenName screen;
  const char* popups;
  const char* tokenAfter;
};

// Two kinds of refusal differ in their requests. A response_code of 0 clears the session on the
// spot, so the list ends at check_logindetails. A status of "UA" restarts the flow, so
// get_remoteconfig appears twice, and no second login check follows because the token is gone.
// BACK on the other-device prompt also restarts, after a logout request. Maintenance and a failed
// configuration say nothing about the session, so those rows keep "token-old".
const FlowCase kFlowCases[] = {
    {"no stored token stays on the login screen", "", {}, "", "get_remoteconfig", ScreenName::LoginScreen, "", ""},
    {"a stored token logs in to the main menu",
     "token-old",
     {},
     "",
     "get_remoteconfig check_logindetails get_dashboarddetails",
     ScreenName::MainMenu,
     "",
     "token-old"},
    {"a login still to finish registration opens the registration step",
     "token-old",
     {{"check_logindetails", Done({{"l_code", 1}})}},
     "",
     "get_remoteconfig check_logindetails",
     ScreenName::LoginScreen,
     "",
     "token-old"},
    {"a refused login clears the session and says why over the login screen",
     "token-old",
     {{"check_logindetails", Done({{"response_code", 0}, {"msg", "Please log in again."}})}},
     "",
     "get_remoteconfig check_logindetails",
     ScreenName::LoginScreen,
     "LOGIN INFO|Please log in again.|GOT IT||back",
     ""},
    {"the other-device prompt's CONTINUE takes over with the new token",
     "token-old",
     {{"check_logindetails", Done({{"od_login", "Y"}, {"msg", "In use elsewhere."}})}},
     "yes",
     "get_remoteconfig check_logindetails update_otherdevicelogin get_dashboarddetails",
     ScreenName::MainMenu,
     "LOGIN INFO|In use elsewhere.|CONTINUE|BACK|noback",
     "token-new"},
    {"a refused takeover clears the session and shows the login screen",
     "token-old",
     {{"check_logindetails", Done({{"od_login", "Y"}, {"msg", "In use elsewhere."}})},
      {"update_otherdevicelogin", Done({{"response_code", 0}, {"msg", "No."}})}},
     "yes",
     "get_remoteconfig check_logindetails update_otherdevicelogin",
     ScreenName::LoginScreen,
     "LOGIN INFO|In use elsewhere.|CONTINUE|BACK|noback",
     ""},
    {"the other-device prompt's BACK logs out and restarts cleared",
     "token-old",
     {{"check_logindetails", Done({{"od_login", "Y"}, {"msg", "In use elsewhere."}})}},
     "no",
     "get_remoteconfig check_logindetails logout get_remoteconfig",
     ScreenName::LoginScreen,
     "LOGIN INFO|In use elsewhere.|CONTINUE|BACK|noback",
     ""},
    {"a refused session restarts cleared and says so",
     "token-old",
     {{"check_logindetails", json{{"status", "UA"}, {"msg", "Your session has ended."}}}},
     "",
     "get_remoteconfig check_logindetails get_remoteconfig",
     ScreenName::LoginScreen,
     "ACCESS DENIED|Your session has ended.|GOT IT||back",
     ""},
    {"maintenance stops at its popup",
     "token-old",
     {{"check_logindetails", Done({{"app_config", {{"Maintenance", "Y"}, {"MaintenanceTime", 60}}}, {"msg", "Back soon."}})}},
     "",
     "get_remoteconfig check_logindetails",
     ScreenName::LoginScreen,
     "MAINTENANCE|Back soon.|QUIT||noback",
     "token-old"},
    {"an empty api_base_url is a failed configuration",
     "token-old",
     {{"get_remoteconfig", Config("")}},
     "",
     "get_remoteconfig",
     ScreenName::LoginScreen,
     "INFO|The game could not read its settings. Please try again.|RETRY|QUIT|noback",
     "token-old"},
    {"a non-http api_base_url is a failed configuration",
     "token-old",
     {{"get_remoteconfig", Config("ftp://api.test/")}},
     "",
     "get_remoteconfig",
     ScreenName::LoginScreen,
     "INFO|The game could not read its settings. Please try again.|RETRY|QUIT|noback",
     "token-old"},
    {"RETRY after a failed configuration asks again",
     "",
     {{"get_remoteconfig", Config("javascript:alert(1)")}},
     "yes",
     "get_remoteconfig get_remoteconfig",
     ScreenName::LoginScreen,
     "INFO|The game could not read its settings. Please try again.|RETRY|QUIT|noback "
     "INFO|The game could not read its settings. Please try again.|RETRY|QUIT|noback",
     ""},
};

class FlowTable : public SessionFlow, public ::testing::WithParamInterface<FlowCase> {};

// The first Run brings the flow to rest at its popup or final screen; the second plays out the
// button press. For rows without a press, the second Run checks that nothing more happens.
TEST_P(FlowTable, EndsWhereTheRepliesLead) {
  const FlowCase& c = GetParam();
  for (const auto& [endpoint, reply] : c.replies) server.replies[endpoint] = reply;
  // An empty token writes no player record at all, so the flow meets a missing file and not a
  // record with an empty token.
  if (*c.token) StoreSession(c.token);
  lobby.WritePendingResult(kPendingRun);
  // Set after the row's own replies so that it holds in every row. With the resend failing, the
  // stored run must still be on disk at the end, which is checked below for each outcome.
  server.replies["update_score"] = "fail";  // the pending result is not the point here
  lobby.Start();
  Run();
  if (std::string(c.press) == "yes") {
    // An assertion that stops the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(lobby.navigator->popups.empty());
    lobby.navigator->popups.back().yes();
  } else if (std::string(c.press) == "no") {
    ASSERT_FALSE(lobby.navigator->popups.empty());
    lobby.navigator->popups.back().no();
  }
  Run();

  std::vector<std::string> sent;
  for (const auto& e : server.endpoints) {
    // The resend goes out between the login check and the dashboard, so it would appear just in
    // the rows that get that far. ResendTable checks its place in the order.
    if (e != "update_score") sent.push_back(e);
  }
  EXPECT_EQ(Join(sent), c.endpoints);
  EXPECT_EQ(Current(), c.screen);
  EXPECT_EQ(Popups(), c.popups);
  EXPECT_EQ(lobby.data->Token(), c.tokenAfter);
  EXPECT_TRUE(lobby.HasPendingResult()) << "a finished run is never dropped by the session";
  if (c.screen == ScreenName::MainMenu) {
    // Zero means no loading screen still covers the menu. The single "7" is the unit_id of the
    // default dashboard and shows that the character was built exactly once.
    EXPECT_EQ(lobby.navigator->GetMiniOrFullLoadingShowing(), 0);
    EXPECT_EQ(Join(lobby.presenter.built), "7");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FlowTable, ::testing::ValuesIn(kFlowCases), CaseName{});

class RefusedSession : public SessionFlow, public ::testing::WithParamInterface<json> {};

// Runs for both ways the server can refuse a session. Music, sound and graphics belong to the
// device and not to the account, so clearing the account must leave them alone in memory and in
// their file.
TEST_P(RefusedSession, KeepsTheDevicesOwnSettings) {
  server.replies["check_logindetails"] = GetParam();
  UserSettings mine;
  mine.Music = false;
  mine.SoundLevel = 0.3f;
  mine.playerDirection = false;
  mine.graphicsQuality = 2;
  GameData::SaveData(folder.path + GameData::kUserSettingsFileName, mine);
  StoreSession("token-old");
  lobby.Start();
  Run();
  EXPECT_EQ(Current(), ScreenName::LoginScreen);
  EXPECT_EQ(lobby.data->Token(), "");
  EXPECT_EQ(lobby.data->userSettings(), mine);
  EXPECT_EQ(GameData::RetrieveData<UserSettings>(folder.path + GameData::kUserSettingsFileName), mine);
  // The token must be gone from the file as well, otherwise the next start would log in with it
  // again.
  EXPECT_EQ(GameData::RetrieveData<Player_Details>(folder.path + GameData::kPlayerDataFileName)._token, "");
}

// No name function is given, so GoogleTest numbers the cases: 0 is the "UA" status and 1 the
// refused response code.
INSTANTIATE_TEST_SUITE_P(Replies, RefusedSession,
                         ::testing::Values(json{{"status", "UA"}, {"msg", "Your session has ended."}},
                                           Done({{"response_code", 0}, {"msg", "Please log in again."}})));

TEST_F(SessionFlow, NoTokenLeavesTheLoginScreenUncoveredAndSendsNoLogin) {
  lobby.Start();
  Run();
  EXPECT_EQ(lobby.navigator->GetMiniOrFullLoadingShowing(), 0);
  // The configuration is applied without a login. Its values go to different owners: the API
  // address to net, the terms and picture addresses to the hub, the ads settings to the player
  // data.
  EXPECT_EQ(lobby.net->api_base_url, kApiBase);
  EXPECT_EQ(lobby.hub->Privacy_Url, "https://terms.test/");
  EXPECT_EQ(lobby.hub->picsUrl(), "https://pics.test/");
  EXPECT_TRUE(lobby.data->adsSettings.enable_ads);
  // One entry per message the login screen received. True asks for the registration step, so two
  // false entries mean it was shown plainly both times.
  EXPECT_EQ(lobby.Screen(ScreenName::LoginScreen)->messages, (std::vector<bool>{false, false}));
}

TEST_F(SessionFlow, TheRegistrationStepIsAskedOfTheLoginScreen) {
  server.replies["check_logindetails"] = Done({{"l_code", 1}});
  StoreSession("token-old");
  lobby.Start();
  Run();
  // An l_code of 1 makes the last message true, where a start without a token ends with false. The
  // loading screen must be gone too, or the step would be covered.
  EXPECT_EQ(lobby.Screen(ScreenName::LoginScreen)->messages.back(), true);
  EXPECT_EQ(lobby.navigator->GetMiniOrFullLoadingShowing(), 0);
}

TEST_F(SessionFlow, TheDashboardFillsThePlayerDataAndTheHub) {
  StoreSession("token-old");
  std::vector<std::string> hooks;
  // Both hooks have to be set before Start, as the flow calls them on its way to the main menu.
  // They write to one list, so the later comparison also checks their order.
  SessionFlowHooks::updateFcmTokenToServer = [&](const std::string& t) { hooks.push_back("fcm(" + t + ")"); };
  SessionFlowHooks::initializeAdSdk = [&] { hooks.push_back("ads"); };
  lobby.Start();
  Run();
  ASSERT_EQ(Current(), ScreenName::MainMenu);
  const Player_Details& p = lobby.data->player_data();
  EXPECT_EQ(p.nickname, "Kai");
  EXPECT_EQ(p.coin_balance, 640);
  // Comes from the reply's top-level energy_balance, since player_details carries no energy field
  // in this script.
  EXPECT_EQ(p.energy, 4);
  EXPECT_EQ(lobby.data->char_details.unit_id, "7");
  EXPECT_EQ(lobby.hub->referal_details.r_code, "KAI123");
  ASSERT_EQ(lobby.hub->upgrade_Powerup_Data.size(), 1u);
  EXPECT_EQ(lobby.hub->settings.info, "Surf safe");
  EXPECT_TRUE(lobby.hub->isOnBoarding);
  EXPECT_EQ(Join(hooks), "fcm() ads");
  // The header holds the bare token, with no scheme word in front of it.
  EXPECT_EQ(server.authorization["get_dashboarddetails"], "token-old");
  // The start-up request leaves unit_id out altogether; it is sent when a caller names a
  // character, as a later test does with "u-9".
  EXPECT_EQ(FormValue(server.forms["get_dashboarddetails"], "unit_id"), "<none>");
  // The fallback of -1 makes a key that was not written visible as a mismatch.
  EXPECT_EQ(tl::PlayerPrefs::GetInt(ScreensManager::kOldAppVersionKey, -1), lobby.hub->AppVersion_Code);
  // The balances are on disk: the next start reads them.
  EXPECT_EQ(GameData::RetrieveData<Player_Details>(folder.path + GameData::kPlayerDataFileName).coin_balance, 640);
}

TEST_F(SessionFlow, TheTakeoverTokenIsStoredBeforeTheDashboardAsks) {
  server.replies["check_logindetails"] = Done({{"od_login", "Y"}, {"msg", "In use elsewhere."}});
  StoreSession("token-old");
  lobby.Start();
  Run();
  lobby.navigator->popups.back().yes();
  Run();
  // The takeover request itself still goes out under "token-old", because the new token arrives in
  // its reply. The next request must already carry "token-new", and the file must hold it for the
  // next start.
  EXPECT_EQ(server.authorization["update_otherdevicelogin"], "token-old");
  EXPECT_EQ(server.authorization["get_dashboarddetails"], "token-new");
  EXPECT_EQ(GameData::RetrieveData<Player_Details>(folder.path + GameData::kPlayerDataFileName)._token, "token-new");
}

// The rule behind kept is whether the game server dealt with the run. An "S" reply settles it,
// even with response_code 0, and the file goes. A lost connection or status "E" leaves it open, so
// the file stays for a later start.
struct ResendCase {
  const char* name;
  json reply;  // of update_score, or "fail"
  bool kept;
  bool relaunchFlag;
};

const ResendCase kResendCases[] = {
    {"an answered resend deletes the stored result", Done({{"relaunch", "N"}}), false, false},
    {"a refused run is answered too, so it goes", Done({{"response_code", 0}, {"msg", "This run has ended."}}), false,
     false},
    {"the relaunch flag of the reply is kept", Done({{"relaunch", "Y"}}), false, true},
    {"no connection keeps the stored result", "fail", true, false},
    {"a server error keeps the stored result", json{{"status", "E"}, {"msg", "Busy"}}, true, false},
};

class ResendTable : public SessionFlow, public ::testing::WithParamInterface<ResendCase> {};

// The resend sits between the login check and the dashboard. Every row expects the main menu, so a
// resend that fails must not hold up the login.
TEST_P(ResendTable, SendsTheStoredResultBeforeTheDashboard) {
  const ResendCase& c = GetParam();
  server.replies["update_score"] = c.reply;
  StoreSession("token-old");
  // Set on the hub before Start because the resend takes its onboarding field from there, ahead of
  // the dashboard reply that carries a value of its own.
  lobby.hub->onBoarding = "Y";
  lobby.WritePendingResult(kPendingRun);
  lobby.Start();
  Run();
  EXPECT_EQ(Join(server.endpoints), "get_remoteconfig check_logindetails update_score get_dashboarddetails");
  EXPECT_EQ(Current(), ScreenName::MainMenu);
  EXPECT_EQ(lobby.HasPendingResult(), c.kept);
  EXPECT_EQ(lobby.navigator->isRelaunch, c.relaunchFlag);
  EXPECT_EQ(Popups(), "");  // the resend never shows an error
  const tl::HttpFields& form = server.forms["update_score"];
  // The stored id and result text go out exactly as they were written; the result is not parsed
  // and rebuilt on the way.
  EXPECT_EQ(FormValue(form, "game_id"), kPendingRun.game_id);
  EXPECT_EQ(FormValue(form, "result"), kPendingRun.result);
  EXPECT_EQ(FormValue(form, "missions"), "<none>");
  EXPECT_EQ(FormValue(form, "onboarding"), "Y");
}

INSTANTIATE_TEST_SUITE_P(Cases, ResendTable, ::testing::ValuesIn(kResendCases), CaseName{});

TEST_F(SessionFlow, ADamagedStoredResultIsMovedAsideAndNotSent) {
  StoreSession("token-old");
  // The temporary stream closes at the end of this statement, so the broken text is on disk before
  // the lobby starts.
  std::ofstream(lobby.PendingResultPath()) << "{not json";
  lobby.Start();
  Run();
  EXPECT_EQ(Join(server.endpoints), "get_remoteconfig check_logindetails get_dashboarddetails");
  // The file is kept under a new name rather than deleted, so its content can still be looked at,
  // and it no longer gets in the way of a later run.
  EXPECT_TRUE(std::filesystem::exists(lobby.PendingResultPath() + GameData::kDamagedSuffix));
}

TEST_F(SessionFlow, AChangedCharacterRestartsOnceWithoutTheCallersAction) {
  StoreSession("token-old");
  lobby.Start();
  // One frame lets the lobby load its own data first; a value set earlier could be overwritten by
  // that load. The dashboard reply has not been handled yet at this point.
  lobby.Frames(1);
  lobby.data->char_details.unit_id = "3";  // what the last session had selected
  // Twice the usual frames, because the flow runs twice. The first dashboard says "7" against the
  // stored "3", so it restarts. The second finds "7" on both sides and goes on, which is what
  // stops the flow from restarting for ever.
  Run(400);
  EXPECT_EQ(Join(server.endpoints),
            "get_remoteconfig check_logindetails get_dashboarddetails get_remoteconfig check_logindetails "
            "get_dashboarddetails");
  EXPECT_EQ(Join(lobby.presenter.built), "7");  // built once, after the restart
  EXPECT_EQ(Current(), ScreenName::MainMenu);
}

TEST_F(SessionFlow, TheFirstDashboardTakesAnyCharacter) {
  StoreSession("token-old");
  lobby.Start();
  lobby.Frames(1);
  // "0" counts as no character chosen yet. The reply's "7" is then a first choice and not a
  // change, so one round of requests is enough.
  lobby.data->char_details.unit_id = "0";
  Run();
  EXPECT_EQ(Join(server.endpoints), "get_remoteconfig check_logindetails get_dashboarddetails");
}

TEST_F(SessionFlow, ACallerOfTheDashboardGetsItsActionAfterTheReply) {
  StoreSession("token-old");
  lobby.Start();
  Run();
  server.endpoints.clear();
  int ran = 0;
  // The action must wait for the reply, so ran is still 0 right after the call and becomes 1 once
  // frames have passed. It must also run just once.
  lobby.navigator->GetDashBoardAPIDataAndProceed([&] { ran += 1; }, "u-9");
  EXPECT_EQ(ran, 0);
  Run(5);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(FormValue(server.forms["get_dashboarddetails"], "unit_id"), "u-9");
}

TEST_F(SessionFlow, ARestartWithClearingInTheLobbySendsOneRemoteConfiguration) {
  StoreSession("token-old");
  lobby.Start();
  Run();
  ASSERT_EQ(Current(), ScreenName::MainMenu);
  server.endpoints.clear();
  // Written after the start-up is over, so the resend of that login cannot have sent and deleted
  // it. The run has to outlive the clearing that follows.
  lobby.WritePendingResult(kPendingRun);
  lobby.navigator->RelaunchAPI(true);  // as the maintenance countdown does when it ends
  Run();
  // With the token cleared, the restart stops after the configuration. A second get_remoteconfig
  // here would mean that two restarts had overlapped.
  EXPECT_EQ(Join(server.endpoints), "get_remoteconfig");
  EXPECT_EQ(Current(), ScreenName::LoginScreen);
  EXPECT_EQ(lobby.data->Token(), "");
  EXPECT_EQ(lobby.data->char_details.unit_id, "");
  EXPECT_TRUE(lobby.HasPendingResult());
}

TEST_F(SessionFlow, ARestartWithoutClearingLogsInAgain) {
  StoreSession("token-old");
  lobby.Start();
  Run();
  server.endpoints.clear();
  // Passing false keeps the token, so the same restart carries on through the login check and the
  // dashboard.
  lobby.navigator->RelaunchAPI(false);
  Run();
  EXPECT_EQ(Join(server.endpoints), "get_remoteconfig check_logindetails get_dashboarddetails");
  EXPECT_EQ(Current(), ScreenName::MainMenu);
}

TEST_F(SessionFlow, ARestartFromTheGameSceneUnloadsItAndLogsInAgain) {
  StoreSession("token-old");
  lobby.Start();
  Run();
  lobby.navigator->StartRoutine(lobby.navigator->LoadGameScene(false));
  // Loading a scene takes a number of frames that the test does not fix, so it waits until the
  // game scene is the active one before asking for the restart.
  ASSERT_TRUE(lobby.RunUntil([&] {
    const tl::Scene* active = lobby.engine.scenes().GetActiveScene();
    return active && active->buildIndex() == ScreensManager::kGameSceneBuildIndex;
  }));
  server.endpoints.clear();
  lobby.navigator->RelaunchAPI(false);
  ASSERT_TRUE(lobby.RunUntil([&] { return server.endpoints.size() == 2 && Current() == ScreenName::MainMenu; }));
  // Unlike a restart inside the lobby, this one does not ask for the configuration again; it goes
  // straight to the login check.
  EXPECT_EQ(Join(server.endpoints), "check_logindetails get_dashboarddetails");
  EXPECT_EQ(lobby.engine.scenes().GetSceneByBuildIndex(ScreensManager::kGameSceneBuildIndex), nullptr);
}

TEST_F(SessionFlow, APendingReferralWinsAndThePushScreenWaits) {
  StoreSession("token-old");
  // Two links are waiting at once: a referral code in the hub and a push target in the static
  // field. The referral opens the share screen first, and the push target must stay untouched
  // until its turn.
  lobby.hub->AddReferralsToTheList("refer", "CODE1");
  ScreensManager::deepLinkScreen = ScreenName::ShopScreen;
  lobby.Start();
  Run();
  EXPECT_EQ(Current(), ScreenName::ShareScreen);
  EXPECT_EQ(ScreensManager::deepLinkScreen, ScreenName::ShopScreen);

  std::string code;
  // Taking the code removes it from the hub. That is why the next check finds no referral, opens
  // the shop and resets the static field to None.
  ASSERT_TRUE(lobby.hub->CheckAndGetDeeplinkCode(ScreenName::ShareScreen, code));  // the share screen takes it
  lobby.navigator->CheckForDeeplinks();
  Run(5);
  EXPECT_EQ(Current(), ScreenName::ShopScreen);
  EXPECT_EQ(ScreensManager::deepLinkScreen, ScreenName::None);
}

// A server that answers the flow's own start-up request with an error every time: RETRY asks once
// more, and a second error offers a fresh login rather than the same RETRY for ever.
struct StuckCase {
  // Each row describes the second failure. The first one, with its RETRY button, is the same step
  // for every row and is handled in the test body.
  const char* name;
  const char* endpoint;
  json reply;                 // every reply of `endpoint`
  const char* secondPopup;    // shown when the request fails again after RETRY
  ScreenName screenAfterYes;  // after pressing that popup's first button
  const char* tokenAfterYes;
};

// A reply that arrives but reports an error. That differs from "fail", where no reply arrives at
// all, and the two lead to different second popups.
const json kInvalid = {{"status", "E"}, {"msg", "Invalid request"}};
// An answered error may come from the stored session itself, so the second popup offers LOG IN and
// clears the token. A lost connection says nothing about the session, so RETRY comes back and
// "token-old" is kept.
const StuckCase kStuckCases[] = {
    {"a login check that always errs", "check_logindetails", kInvalid,
     "LOGIN INFO|Invalid request|LOG IN|QUIT|noback", ScreenName::LoginScreen, ""},
    {"a dashboard that always errs", "get_dashboarddetails", kInvalid, "LOGIN INFO|Invalid request|LOG IN|QUIT|noback",
     ScreenName::LoginScreen, ""},
    {"no connection after RETRY still offers RETRY", "check_logindetails", "fail",
     "ALERT|Check your internet connection|RETRY|QUIT|noback", ScreenName::LoginScreen, "token-old"},
};

class StuckTable : public SessionFlow, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckTable, ASecondErrorAfterRetryOffersAFreshLogin) {
  const StuckCase& c = GetParam();
  server.replies[c.endpoint] = c.reply;
  StoreSession("token-old");
  lobby.WritePendingResult(kPendingRun);
  // In the dashboard row the login succeeds and a resend goes out first. Letting it fail keeps the
  // stored run on disk for the check at the end.
  server.replies["update_score"] = "fail";
  lobby.Start();
  Run();
  ASSERT_EQ(lobby.navigator->popups.size(), 1u) << Popups();
  lobby.navigator->popups.back().yes();  // RETRY
  Run();
  // The answered first popup is still in the list, so the second failure makes the size 2 and
  // back() is the new one.
  ASSERT_EQ(lobby.navigator->popups.size(), 2u) << Popups();
  EXPECT_EQ(lobby.navigator->popups.back().Summary(), c.secondPopup);
  EXPECT_EQ(lobby.navigator->GetMiniOrFullLoadingShowing(), 0);
  const auto sent = std::count(server.endpoints.begin(), server.endpoints.end(), c.endpoint);
  // One request from the start-up and one from RETRY. A higher number would mean that the flow was
  // asking again by itself.
  EXPECT_EQ(sent, 2);
  lobby.navigator->popups.back().yes();
  Run();
  EXPECT_EQ(Current(), c.screenAfterYes);
  EXPECT_EQ(lobby.data->Token(), c.tokenAfterYes);
  EXPECT_TRUE(lobby.HasPendingResult());
  // LOG IN drops the token, and without a token neither of these endpoints is asked again, so the
  // count must still be 2. In the no-connection row the button is RETRY and sends another request,
  // so the count is not compared there.
  if (std::string(c.tokenAfterYes).empty()) {
    EXPECT_EQ(std::count(server.endpoints.begin(), server.endpoints.end(), c.endpoint), sent);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StuckTable, ::testing::ValuesIn(kStuckCases), CaseName{});

// Player records that are valid JSON with values the game cannot use, as a damaged or edited file
// leaves them: the bad field is reset, the rest kept, and the app starts instead of failing at
// every start.
struct RecordCase {
  const char* name;
  const char* field;
  json value;
  const char* endpoints;
  ScreenName screen;
};

// Each value lies just outside a rule. The long e-mail has 250 + 12 = 262 characters against a
// limit of 254, and the account id has 65 against 64. The token row is the one that ends at the
// login screen: a token is sent as a header, where a line break would end the value, so it is
// reset whole and no login can follow.
const RecordCase kRecordCases[] = {
    {"an e-mail with a control character", "_emailId", "kai\u0007@example.com",
     "get_remoteconfig check_logindetails get_dashboarddetails", ScreenName::MainMenu},
    {"an e-mail over 254 characters", "_emailId", std::string(250, 'k') + "@example.com",
     "get_remoteconfig check_logindetails get_dashboarddetails", ScreenName::MainMenu},
    {"an account id over 64 characters", "_orvaleId", std::string(65, 'a'),
     "get_remoteconfig check_logindetails get_dashboarddetails", ScreenName::MainMenu},
    {"a token with CR/LF", "_token", "token-old\r\nX-Injected: 1", "get_remoteconfig", ScreenName::LoginScreen},
    {"a balance beyond an int", "coin_balance", 9223372036854775807LL,
     "get_remoteconfig check_logindetails get_dashboarddetails", ScreenName::MainMenu},
    {"a negative balance", "energy", -5, "get_remoteconfig check_logindetails get_dashboarddetails",
     ScreenName::MainMenu},
    {"a name of the wrong type", "nickname", json::array({1, 2}),
     "get_remoteconfig check_logindetails get_dashboarddetails", ScreenName::MainMenu},
};

class RecordTable : public SessionFlow, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTable, ABadFieldIsResetAndTheRestKept) {
  const RecordCase& c = GetParam();
  // Written as raw JSON because Player_Details could not hold some of these values, such as a list
  // for the nickname or a balance beyond an int.
  json record = {{"guestUser", false},        {"coin_balance", 12},      {"energy", 3},
                 {"nickname", "Kai"},         {"rem_time", ""},          {"cs_btn", "Y"},
                 {"_token", "token-old"},     {"_fcmToken", "fcm-1"},    {"_emailId", "kai@example.com"},
                 {"_orvaleId", "aid-1"},      {"_guestSecret", std::string(64, 'c')}};
  record[c.field] = c.value;
  std::ofstream(folder.path + GameData::kPlayerDataFileName) << record.dump();
  // The default dashboard would replace the nickname and the balances, and hide whether the values
  // from the file had survived.
  server.replies["get_dashboarddetails"] = Done({{"char_details", {{"unit_id", "7"}}}});  // balances untouched
  lobby.Start();
  Run();
  EXPECT_EQ(Join(server.endpoints), c.endpoints);
  EXPECT_EQ(Current(), c.screen);
  EXPECT_EQ(Popups(), "");

  const Player_Details fresh;
  const Player_Details& p = lobby.data->player_data();
  // Maps each key to the value now in memory and the value written to the file. Numbers are turned
  // into text so that one loop can compare all fields.
  const std::map<std::string, std::pair<std::string, std::string>> fields = {
      {"_emailId", {p._emailId, "kai@example.com"}},     {"_orvaleId", {p._orvaleId, "aid-1"}},
      {"_token", {p._token, "token-old"}},               {"nickname", {p.nickname, "Kai"}},
      {"coin_balance", {std::to_string(p.coin_balance), "12"}}, {"energy", {std::to_string(p.energy), "3"}},
      {"_fcmToken", {p._fcmToken, "fcm-1"}},             {"_guestSecret", {p._guestSecret, std::string(64, 'c')}}};
  for (const auto& [name, values] : fields) {
    const auto& [now, kept] = values;
    if (name == c.field) {
      // A reset text field is empty and a reset number is "0"; for the energy row, -5 becomes 0.
      EXPECT_TRUE(now.empty() || now == "0") << name << " was not reset: " << now;
    } else {
      EXPECT_EQ(now, kept) << name;
    }
  }
  // The token row sends no login check, so there is no form to look at. In the other rows the form
  // must match the repaired record: a reset e-mail goes out empty and not in its damaged form.
  if (c.screen == ScreenName::MainMenu) {
    EXPECT_EQ(FormValue(server.forms["check_logindetails"], "email_id"), p._emailId);
    EXPECT_EQ(FormValue(server.forms["check_logindetails"], "aid"), p._orvaleId);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordTable, ::testing::ValuesIn(kRecordCases), CaseName{});

TEST_F(SessionFlow, NumbersBeyondTheirRangeInADashboardDoNotWrap) {
  StoreSession("token-old");
  json reply = Dashboard("7");
  reply["coin_balance"] = 9223372036854775807LL;
  // Both copies of the balance are out of range, so neither can stand in for the other. The stored
  // session had no balance, which is why 0 is expected below.
  reply["player_details"]["coin_balance"] = 9223372036854775807LL;
  reply["energy_balance"] = 4294967297LL;  // 2^32 + 1 would read as 1
  // Too large for any integer type. It spoils the whole referral record, so r_code ends up empty
  // although "KAI123" was valid by itself.
  reply["referral_details"]["r_bonus"] = 1e300;
  server.replies["get_dashboarddetails"] = reply;
  lobby.Start();
  Run();
  ASSERT_EQ(Current(), ScreenName::MainMenu);
  const Player_Details& p = lobby.data->player_data();
  EXPECT_EQ(p.coin_balance, 0);  // the earlier value stays
  EXPECT_EQ(p.energy, 0);
  EXPECT_EQ(p.nickname, "");     // the whole player_details record was refused
  EXPECT_EQ(lobby.hub->referal_details.r_code, "");
  EXPECT_EQ(lobby.data->char_details.unit_id, "7");  // the sound parts of the reply still count
}

// A refused login clears the account's data, but the guest secret has to come through. It is read
// back from the file, because that is what the next start will load.
TEST_F(SessionFlow, ClearingTheDataKeepsTheGuestSecret) {
  Player_Details record;
  record._token = "token-old";
  record._guestSecret = std::string(64, 'd');
  lobby.WritePlayerRecord(record);
  server.replies["check_logindetails"] = Done({{"response_code", 0}, {"msg", "Please log in again."}});
  lobby.Start();
  Run();
  ASSERT_EQ(Current(), ScreenName::LoginScreen);
  EXPECT_EQ(lobby.data->Token(), "");
  EXPECT_EQ(GameData::RetrieveData<Player_Details>(folder.path + GameData::kPlayerDataFileName)._guestSecret,
            std::string(64, 'd'));
}

}  // namespace
