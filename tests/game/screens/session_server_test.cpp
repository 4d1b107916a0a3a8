// The session flow against a real tidelark-server on 127.0.0.1, through the game's REST client.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/net/curl_http_client.hpp"
#include "tests/game/net/server_process.hpp"
#include "tests/game/screens/session_test_support.hpp"

namespace {

using nettest::ServerProcess;
using session_testing::SessionLobby;
using session_testing::TempFolder;

constexpr const char* kNickname = "Kai Surfer";

/// The game's shipped settings, pointed at `server`.
NetworkSO SettingsFor(const ServerProcess& server) {
  std::string error;
  auto so = NetworkSO::Load(std::string(TL_SOURCE_DIR) + "/content/resources/NetworkConfigSO.json", &error);
  EXPECT_TRUE(so) << error;
  NetworkSO settings = so.value_or(NetworkSO{});
  settings.baseRemoteApiUrl = server.baseUrl();
  return settings;
}

/// One start of the game over a data folder that outlives it.
struct App {
  App(const ServerProcess& server, const std::string& dataDir) : lobby(curl, SettingsFor(server), dataDir) {
    lobby.pump = [this] { curl.WaitForActivity(5); };
  }
  /// Runs until the main menu is up and nothing is loading; false when it never gets there.
  bool ReachMainMenu() {
    return lobby.RunUntil([this] {
      return lobby.navigator->currentScreen() == ScreenName::MainMenu && lobby.navigator->GetMiniOrFullLoadingShowing() == 0;
    });
  }
  /// Runs until no request is in flight and the flow has settled on a screen without an overlay.
  bool Settle() {
    return lobby.RunUntil([this] {
      return lobby.net->PendingRequests() == 0 && lobby.navigator->GetMiniOrFullLoadingShowing() == 0;
    });
  }
  std::optional<ResponseData> Post(const std::string& endpoint, NetworkManager::FormFields fields, bool beforeLogin) {
    std::optional<ResponseData> got;
    auto keep = [&](const ResponseData& r) { got = r; };
    if (beforeLogin) {
      lobby.net->GetApiData_BeforeLogin(endpoint, std::move(fields), keep);
    } else {
      lobby.net->GetApiData(endpoint, std::move(fields), keep);
    }
    lobby.RunUntil([&] { return got.has_value() || !lobby.navigator->popups.empty(); });
    return got;
  }
  /// The login screen's guest button and nickname step, as far as the session is concerned.
  void LogInAsGuest() {
    auto guest = Post("play_as_guest", {}, true);
    ASSERT_TRUE(guest);
    ASSERT_EQ(guest->jObject.value("response_code", 0), 1);
    lobby.data->UpdatePlayerDetails("", guest->jObject.value("token", ""), guest->jObject.value("aid", ""));
    auto named = Post("update_referralandnickname", {{"nickname", kNickname}, {"age", "18"}}, false);
    ASSERT_TRUE(named);
    ASSERT_EQ(named->jObject.value("response_code", 0), 1) << named->jObject.dump();
    lobby.navigator->ProceedAfterLogin();
  }

  tl::CurlHttpClient curl;
  SessionLobby lobby;
};

class SessionAgainstServer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "tidelark-server did not start"; }

  ServerProcess server;
  TempFolder folder;
};

TEST_F(SessionAgainstServer, AFreshDataFolderEndsOnTheLoginScreen) {
  App app(server, folder.path);
  app.lobby.Start();
  ASSERT_TRUE(app.Settle());
  EXPECT_EQ(app.lobby.navigator->currentScreen(), ScreenName::LoginScreen);
  EXPECT_TRUE(app.lobby.navigator->popups.empty());
  EXPECT_FALSE(app.lobby.net->api_base_url.empty());
  EXPECT_TRUE(app.lobby.presenter.built.empty());
}

TEST_F(SessionAgainstServer, AfterAGuestLoginARestartGoesStraightToTheMainMenu) {
  int coins = 0;
  std::string unit;
  {
    App first(server, folder.path);
    first.lobby.Start();
    ASSERT_TRUE(first.Settle());
    first.LogInAsGuest();
    ASSERT_TRUE(first.ReachMainMenu());
    coins = first.lobby.data->player_data().coin_balance;
    unit = first.lobby.data->char_details.unit_id;
    EXPECT_GT(coins, 0);  // the starting wallet, from the server
    EXPECT_EQ(first.lobby.data->player_data().nickname, kNickname);
    EXPECT_FALSE(unit.empty());
  }
  App again(server, folder.path);
  again.lobby.Start();
  ASSERT_TRUE(again.ReachMainMenu());
  EXPECT_TRUE(again.lobby.navigator->popups.empty());
  EXPECT_EQ(again.lobby.data->player_data().coin_balance, coins);
  EXPECT_EQ(again.lobby.presenter.built, std::vector<std::string>{unit});
  EXPECT_EQ(again.lobby.Screen(ScreenName::LoginScreen)->messages, (std::vector<bool>{false}));
}

TEST_F(SessionAgainstServer, AStoredRunResultStaysWhileTheServerIsDownAndGoesAtTheNextLogin) {
  constexpr int kRunCoins = 7;
  int coinsBefore = 0;
  {
    App first(server, folder.path);
    first.lobby.Start();
    ASSERT_TRUE(first.Settle());
    first.LogInAsGuest();
    ASSERT_TRUE(first.ReachMainMenu());
    coinsBefore = first.lobby.data->player_data().coin_balance;
    const CharDetails& character = first.lobby.data->char_details;
    auto surf = first.Post("get_surf", {{"unit_id", character.unit_id}, {"unit_type", std::to_string(character.unit_type)}},
                           false);
    ASSERT_TRUE(surf);
    ASSERT_EQ(surf->jObject.value("response_code", 0), 1) << surf->jObject.dump();
    const nlohmann::json result = {{"score", 0},    {"coins", kRunCoins}, {"ride_time", 2},
                                   {"distance", 0}, {"damage", 1},        {"xp", 0}};
    first.lobby.WritePendingResult({surf->jObject.value("game_token", ""), "", result.dump()});

    // The server goes away: the resend fails quietly, the result stays, the dashboard asks to retry.
    ServerProcess gone;
    gone.Stop();
    const std::string live = first.lobby.net->api_base_url;
    first.lobby.net->api_base_url = gone.baseUrl();
    first.lobby.navigator->ProceedAfterLogin();
    ASSERT_TRUE(first.lobby.RunUntil([&] { return !first.lobby.navigator->popups.empty(); }));
    EXPECT_EQ(first.lobby.navigator->popups.back().title, "ALERT");
    EXPECT_EQ(first.lobby.navigator->popups.back().msg, "Check your internet connection");
    EXPECT_TRUE(first.lobby.HasPendingResult());

    // Back online, RETRY loads the dashboard; the result waits for the next login.
    first.lobby.net->api_base_url = live;
    first.lobby.navigator->popups.back().yes();
    ASSERT_TRUE(first.ReachMainMenu());
    EXPECT_TRUE(first.lobby.HasPendingResult());
    EXPECT_EQ(first.lobby.data->player_data().coin_balance, coinsBefore);
  }
  App again(server, folder.path);
  again.lobby.Start();
  ASSERT_TRUE(again.ReachMainMenu());
  EXPECT_FALSE(again.lobby.HasPendingResult());
  EXPECT_EQ(again.lobby.data->player_data().coin_balance, coinsBefore + kRunCoins);  // credited by the server
  EXPECT_FALSE(again.lobby.navigator->isRelaunch);
}

class TooLargeResult : public SessionAgainstServer, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(TooLargeResult, APendingResultTheServerRefusesAsTooLargeIsNotSentAgain) {
  {
    App first(server, folder.path);
    first.lobby.Start();
    ASSERT_TRUE(first.Settle());
    first.LogInAsGuest();
    ASSERT_TRUE(first.ReachMainMenu());
    const CharDetails& character = first.lobby.data->char_details;
    auto surf = first.Post("get_surf", {{"unit_id", character.unit_id}, {"unit_type", std::to_string(character.unit_type)}},
                           false);
    ASSERT_TRUE(surf);
    // Over the result's own limit (refused by the route) and over the whole body's limit (refused
    // by the HTTP layer before the route sees it).
    const std::size_t padding = GetParam();
    const std::string padded = R"({"score":0,"coins":0,"ride_time":1,"distance":0,"damage":1,"xp":0})" + std::string(padding, ' ');
    first.lobby.WritePendingResult({surf->jObject.value("game_token", ""), "", padded});
  }
  App again(server, folder.path);
  again.lobby.Start();
  ASSERT_TRUE(again.ReachMainMenu());
  EXPECT_FALSE(again.lobby.HasPendingResult());  // a definite refusal: resending it could never succeed
  EXPECT_TRUE(again.lobby.navigator->popups.empty());
}
INSTANTIATE_TEST_SUITE_P(Sizes, TooLargeResult, ::testing::Values(3000, 70000));

}  // namespace
