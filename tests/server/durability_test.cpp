// The real tidelark-server binary and its SQLite file: killed outright under a load of run uploads,
// it comes back with every confirmed run credited exactly once; a damaged file stops it at start.
#include "server/store/sqlite/sqlite_connection.hpp"
#include "tests/server/server_child.hpp"
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace tls::test {
namespace {

constexpr const char* kKey = "durability-key";
constexpr int64_t kRunCoins = 5;  // what each uploaded run below earns

/// The binary on a data folder holding its rules; stderr lands in the folder's server.log.
std::unique_ptr<ServerChild> StartServer(const std::filesystem::path& dataDir) {
  return std::make_unique<ServerChild>(
      TLS_SERVER_BINARY,
      std::vector<std::string>{"--listen", "127.0.0.1:0", "--data-dir", dataDir.string(), "--api-key", kKey,
                               "--rules", (dataDir / "rules.json").string()},
      dataDir / "server.log");
}

json Post(httplib::Client& client, const std::string& endpoint, const std::string& device, const std::string& token,
          const std::string& extra = "") {
  httplib::Headers headers{{"x-api-key", kKey}};
  if (!token.empty()) headers.emplace("Authorization", token);
  const std::string body = "app_ver=1&platform=1&device_id=" + device + (extra.empty() ? "" : "&" + extra);
  auto res = client.Post(("/" + endpoint).c_str(), headers, body, "application/x-www-form-urlencoded");
  if (!res) return json::object();  // no answer
  json reply = json::parse(res->body, nullptr, false);
  return reply.is_object() ? reply : json::object();
}

/// The tree's rules with runs that wear nothing, so one surfer rides as often as the test likes.
void WriteRules(const std::filesystem::path& dir) {
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/server/config/rules.json");
  json rules = json::parse(in);
  rules["runs"]["energy_per_run"] = 0;
  rules["runs"]["damage_per_run"] = 0;
  // Results come back at once and many riders share one address: no real-time, run-rate or
  // sign-up checks in the way of the load.
  rules["runs"]["start_slack_seconds"] = 3600;
  rules["runs"]["max_runs_per_minute"] = 1000000000;
  rules["guests"]["per_address_per_hour"] = 0;
  std::ofstream(dir / "rules.json") << rules.dump();
}

struct Rider {
  std::string device;
  std::string token;
  std::string aid;
  int64_t startCoins = 0;
  int64_t confirmed = 0;    // runs whose update_score was answered with success
  std::string unanswered;   // a run whose result was sent when the server died
};

TEST(ServerDurability, KilledUnderRunUploadsEveryConfirmedRunIsCreditedOnce) {
  TempDir dir;
  WriteRules(dir.Path());
  const std::string result = httplib::detail::encode_query_param(
      R"({"score":1000,"coins":5,"ride_time":1,"distance":10,"damage":1,"xp":3})");
  constexpr int kRiders = 8;
  std::vector<Rider> riders(kRiders);
  {
    auto server = StartServer(dir.Path());
    ASSERT_GT(server->Port(), 0);
    httplib::Client client("127.0.0.1", server->Port());
    for (int i = 0; i < kRiders; ++i) {
      Rider& r = riders[static_cast<std::size_t>(i)];
      r.device = "crash-device-" + std::to_string(i);
      const json guest = Post(client, "play_as_guest", r.device, "");
      r.token = guest.value("token", "");
      r.aid = guest.value("aid", "");
      ASSERT_FALSE(r.token.empty()) << guest.dump();
      r.startCoins = Post(client, "get_dashboarddetails", r.device, r.token).value("coin_balance", int64_t{-1});
    }

    std::atomic<bool> serverGone{false};
    std::vector<std::thread> threads;
    for (Rider& r : riders) {
      threads.emplace_back([&, port = server->Port()] {
        httplib::Client c("127.0.0.1", port);
        c.set_keep_alive(true);
        c.set_tcp_nodelay(true);
        while (!serverGone) {
          const std::string game = Post(c, "get_surf", r.device, r.token, "unit_id=101&unit_type=1")
                                       .value("game_token", "");
          if (game.empty()) break;
          r.unanswered = game;
          const json reply = Post(c, "update_score", r.device, r.token, "game_id=" + game + "&result=" + result);
          if (reply.empty()) break;  // no answer: the server died with this result in flight
          ASSERT_EQ(reply.value("response_code", 0), 1) << reply.dump();
          ++r.confirmed;
          r.unanswered.clear();
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    server->Stop(SIGKILL);
    serverGone = true;
    for (auto& t : threads) t.join();
  }

  auto again = StartServer(dir.Path());
  ASSERT_GT(again->Port(), 0) << "the server did not come back on its file";
  httplib::Client client("127.0.0.1", again->Port());
  int64_t total = 0;
  for (Rider& r : riders) {
    if (!r.unanswered.empty()) {
      // The game sends a result left unanswered again; taken or not before the crash, it counts once.
      const json reply =
          Post(client, "update_score", r.device, r.token, "game_id=" + r.unanswered + "&result=" + result);
      ASSERT_EQ(reply.value("response_code", 0), 1) << reply.dump();
      ++r.confirmed;
    }
    total += r.confirmed;
    EXPECT_EQ(Post(client, "get_dashboarddetails", r.device, r.token).value("coin_balance", int64_t{-1}),
              r.startCoins + kRunCoins * r.confirmed)
        << r.device;
  }
  EXPECT_GT(total, kRiders) << "the load was too light to mean anything";
  again->Stop(SIGTERM);

  std::string error;
  auto db = SqliteConnection::Open((dir.Path() / "tidelark.db").string(), error);
  ASSERT_TRUE(db) << error;
  for (const Rider& r : riders) {
    const SqlResult accepted = db->Exec(
        "SELECT COUNT(*) FROM runs JOIN accounts ON accounts.id = runs.account_id WHERE runs.state = 1 AND "
        "accounts.aid = '" + r.aid + "'");
    ASSERT_EQ(accepted.status, SqlStatus::Ok) << accepted.error;
    EXPECT_EQ(accepted.rows.at(0).Int(0), r.confirmed) << r.device;
  }
  EXPECT_EQ(db->Exec("PRAGMA quick_check").rows.at(0).Text(0), "ok");
}

TEST(ServerDurability, ADamagedDatabaseFileStopsTheServerAtStartNamingTheFile) {
  TempDir dir;
  WriteRules(dir.Path());
  std::ofstream(dir.Path() / "tidelark.db") << "not a database at all, just some words";
  auto server = StartServer(dir.Path());
  EXPECT_EQ(server->Port(), 0) << "the server listened on a damaged file";
  const int status = server->Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  std::ifstream log(dir.Path() / "server.log");
  const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find((dir.Path() / "tidelark.db").string()), std::string::npos) << said;
}

}  // namespace
}  // namespace tls::test
