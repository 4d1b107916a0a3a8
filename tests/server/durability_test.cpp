// The real tidelark-server binary and its SQLite file: killed outright under a load of run uploads,
// it comes back with every confirmed run credited exactly once; a damaged file stops it at start.
#include "server/store/sqlite/sqlite_connection.hpp"
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tls::test {
namespace {

constexpr const char* kKey = "durability-key";
constexpr int64_t kRunCoins = 5;  // what each uploaded run below earns

/// One server process on a data folder; `Kill` ends it the way a crash does.
class ServerChild {
 public:
  explicit ServerChild(const std::filesystem::path& dataDir) {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      if (std::FILE* log = std::fopen((dataDir / "server.log").c_str(), "a")) dup2(fileno(log), STDERR_FILENO);
      const std::string data = dataDir.string();
      const std::string rules = (dataDir / "rules.json").string();
      execl(TLS_SERVER_BINARY, TLS_SERVER_BINARY, "--listen", "127.0.0.1:0", "--data-dir", data.c_str(), "--api-key",
            kKey, "--rules", rules.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    output = fdopen(out[0], "r");
    char line[160] = {};
    if (output && std::fgets(line, sizeof line, output)) std::sscanf(line, "listening on 127.0.0.1:%d", &port);
  }
  ~ServerChild() { Stop(SIGTERM); }

  /// Sends `signal` and waits; the exit status.
  int Stop(int signal) {
    int status = 0;
    if (pid > 0) {
      kill(pid, signal);
      waitpid(pid, &status, 0);
      pid = -1;
    }
    if (output) std::fclose(output);
    output = nullptr;
    return status;
  }
  /// Waits for a server that ends by itself; its exit status.
  int Wait() {
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  int Port() const { return port; }

 private:
  pid_t pid = -1;
  std::FILE* output = nullptr;
  int port = 0;
};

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
    ServerChild server(dir.Path());
    ASSERT_GT(server.Port(), 0);
    httplib::Client client("127.0.0.1", server.Port());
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
      threads.emplace_back([&, port = server.Port()] {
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
    server.Stop(SIGKILL);
    serverGone = true;
    for (auto& t : threads) t.join();
  }

  ServerChild again(dir.Path());
  ASSERT_GT(again.Port(), 0) << "the server did not come back on its file";
  httplib::Client client("127.0.0.1", again.Port());
  int64_t total = 0;
  for (Rider& r : riders) {
    if (!r.unanswered.empty()) {
      // The game sends a result left unanswered again; taken or not before the crash, it counts once.
      const json reply = Post(client, "update_score", r.device, r.token, "game_id=" + r.unanswered + "&result=" + result);
      ASSERT_EQ(reply.value("response_code", 0), 1) << reply.dump();
      ++r.confirmed;
    }
    total += r.confirmed;
    EXPECT_EQ(Post(client, "get_dashboarddetails", r.device, r.token).value("coin_balance", int64_t{-1}),
              r.startCoins + kRunCoins * r.confirmed)
        << r.device;
  }
  EXPECT_GT(total, kRiders) << "the load was too light to mean anything";
  again.Stop(SIGTERM);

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
  ServerChild server(dir.Path());
  EXPECT_EQ(server.Port(), 0) << "the server listened on a damaged file";
  const int status = server.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  std::ifstream log(dir.Path() / "server.log");
  const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find((dir.Path() / "tidelark.db").string()), std::string::npos) << said;
}

}  // namespace
}  // namespace tls::test
