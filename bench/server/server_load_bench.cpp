// Load on a real tidelark-server: GET /hello, get_remoteconfig, get_dashboarddetails and a run's
// upload (get_surf + update_score), each from 1 and 64 clients with keep-alive connections, on SQLite
// and (when a PostgreSQL server is named) on PostgreSQL, beside the rate of bare single-row SQLite
// inserts (the server's own connection settings, one thread) measured right before each SQLite
// upload cell. One table; every cell is a fixed time of load.
//
//   tls_server_bench [--seconds S] [--clients 1,64] [--postgres URL] [--only "run upload"]
//   tls_server_bench --soak 60 [--clients 64] [--postgres URL]
//
// --soak runs the upload load alone for the given time, then stops the server and reads every
// account back from the database: each confirmed run must be credited exactly once.
// TL_BENCH_PG_URL may name the PostgreSQL server instead of --postgres; TL_BENCH_SERVER another
// tidelark-server binary to measure (an older build, for a before/after table).
#include "server/store/postgres/postgres_connection.hpp"
#include "server/store/sqlite/sqlite_connection.hpp"
#include "server/store/sqlite/sqlite_store.hpp"
#include "tests/server/server_child.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kApiKey = "bench-key";
constexpr int kServerThreads = 160;   // above the largest client count: one thread per connection
constexpr int64_t kRunCoins = 12;     // what one uploaded run credits
constexpr double kWarmupSeconds = 0.3;

struct BenchPlayer {
  std::string device;
  std::string token;
  std::string aid;
};

struct Options {
  double seconds = 3.0;
  std::vector<int> clients = {1, 64};
  std::string postgresUrl;
  double soakSeconds = 0;
  std::string only;  // one load by name ("run upload"); empty: all
};

httplib::Client Connect(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  // Without it a POST's body waits on the delayed ACK of its headers (~40 ms a request).
  client.set_tcp_nodelay(true);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(30, 0);
  return client;
}

/// Says why a request failed, for the first few failures of a run.
void NoteFailure(const std::string& endpoint, const std::string& why) {
  static std::atomic<int> noted{0};
  if (noted.fetch_add(1) < 5) std::fprintf(stderr, "%s failed: %s\n", endpoint.c_str(), why.c_str());
}

/// The raw reply body of a post; empty when there was no HTTP 200 answer.
std::string PostRaw(httplib::Client& client, const BenchPlayer& p, const std::string& endpoint,
                    const std::string& extra = "") {
  httplib::Headers headers{{"x-api-key", kApiKey}};
  if (!p.token.empty()) headers.emplace("Authorization", p.token);
  const std::string body = "app_ver=1&platform=1&device_id=" + p.device + (extra.empty() ? "" : "&" + extra);
  auto res = client.Post(("/" + endpoint).c_str(), headers, body, "application/x-www-form-urlencoded");
  if (!res) {
    NoteFailure(endpoint, "no answer (" + httplib::to_string(res.error()) + ")");
    return {};
  }
  if (res->status != 200) {
    NoteFailure(endpoint, "HTTP " + std::to_string(res->status));
    return {};
  }
  return res->body;
}

json Post(httplib::Client& client, const BenchPlayer& p, const std::string& endpoint, const std::string& extra = "") {
  json reply = json::parse(PostRaw(client, p, endpoint, extra), nullptr, false);
  return reply.is_object() ? reply : json::object();
}

// Under load the clients share the machine with the server: they look for what they need in the
// reply text instead of parsing every reply, so that their own work weighs little in the figures.
bool IsDone(const std::string& body) {
  const auto at = body.find("\"response_code\":1");
  const std::size_t end = at + std::strlen("\"response_code\":1");
  const bool done = at != std::string::npos && end < body.size() && (body[end] == ',' || body[end] == '}');
  if (!done && !body.empty()) NoteFailure("a request", body.substr(0, 200));
  return done;
}

std::string TextField(const std::string& body, const std::string& key) {
  const std::string opening = "\"" + key + "\":\"";
  const auto at = body.find(opening);
  if (at == std::string::npos) return {};
  const auto from = at + opening.size();
  const auto to = body.find('"', from);
  return to == std::string::npos ? std::string() : body.substr(from, to - from);
}

/// A tidelark-server over one store in `dir` (rules and config written there, stderr to
/// server.log), with runs that wear nothing so that one surfer can ride without end.
std::unique_ptr<tls::test::ServerChild> StartServer(const std::filesystem::path& dir, const std::string& database) {
  std::filesystem::create_directories(dir);
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/server/config/rules.json");
  json rules = json::parse(in, nullptr, false);
  rules["runs"]["energy_per_run"] = 0;
  rules["runs"]["damage_per_run"] = 0;
  // Results come back at once and many riders share one address: no real-time, run-rate or
  // sign-up checks in the way of the load.
  rules["runs"]["start_slack_seconds"] = 3600;
  rules["runs"]["max_runs_per_minute"] = 1000000000;
  rules["guests"]["per_address_per_hour"] = 0;
  std::ofstream(dir / "rules.json") << rules.dump();
  std::ifstream configIn(std::string(TL_SOURCE_DIR) + "/server/config/dev.json");
  json config = json::parse(configIn, nullptr, false);
  config["threads"] = kServerThreads;
  config["rules"] = (dir / "rules.json").string();
  std::ofstream(dir / "config.json") << config.dump();
  std::vector<std::string> args = {"--config",  (dir / "config.json").string(), "--listen", "127.0.0.1:0",
                                   "--data-dir", dir.string(), "--api-key", kApiKey, "--bench-routes"};
  if (!database.empty()) {
    args.push_back("--database");
    args.push_back(database);
  }
  const char* other = std::getenv("TL_BENCH_SERVER");  // another build, for before/after comparisons
  auto server = std::make_unique<tls::test::ServerChild>(other ? other : TLS_SERVER_BINARY, args, dir / "server.log");
  if (server->Port() == 0) {
    std::fprintf(stderr, "the server did not start (see %s)\n", (dir / "server.log").c_str());
    return nullptr;
  }
  return server;
}

struct CellResult {
  double rate = 0;  // items per second
  double p50Ms = 0;
  double p99Ms = 0;
  int64_t failures = 0;
};

/// Runs `item` from `clients` threads for `seconds`; an item returns its request latencies.
/// Each thread has its own connection and its own player.
template <typename Item>
CellResult Load(int port, const std::vector<BenchPlayer>& players, int clients, double seconds, Item item) {
  std::atomic<bool> measuring{false}, stop{false};
  std::atomic<int64_t> items{0}, failures{0};
  std::vector<std::vector<float>> latencies(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t) {
    threads.emplace_back([&, t] {
      auto client = Connect(port);
      const BenchPlayer& p = players[static_cast<std::size_t>(t)];
      std::vector<float>& mine = latencies[static_cast<std::size_t>(t)];
      while (!stop.load(std::memory_order_relaxed)) {
        const bool counted = measuring.load(std::memory_order_relaxed);
        const bool ok = item(client, p, counted ? &mine : nullptr);
        if (!counted) continue;
        items.fetch_add(1, std::memory_order_relaxed);
        if (!ok) failures.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmupSeconds));
  const auto start = Clock::now();
  measuring = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  measuring = false;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  stop = true;
  for (auto& thread : threads) thread.join();
  std::vector<float> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  CellResult r;
  r.rate = static_cast<double>(items.load() - failures.load()) / elapsed;
  r.failures = failures.load();
  if (!all.empty()) {
    r.p50Ms = all[all.size() / 2];
    r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return r;
}

float MsSince(Clock::time_point start) {
  return std::chrono::duration<float, std::milli>(Clock::now() - start).count();
}

bool Hello(httplib::Client& client, const BenchPlayer&, std::vector<float>* latencies) {
  const auto start = Clock::now();
  auto res = client.Get("/hello");
  if (latencies) latencies->push_back(MsSince(start));
  return res && res->status == 200;
}

bool RemoteConfig(httplib::Client& client, const BenchPlayer& p, std::vector<float>* latencies) {
  const BenchPlayer anonymous{p.device, "", ""};
  const auto start = Clock::now();
  const bool ok = IsDone(PostRaw(client, anonymous, "get_remoteconfig"));
  if (latencies) latencies->push_back(MsSince(start));
  return ok;
}

bool Dashboard(httplib::Client& client, const BenchPlayer& p, std::vector<float>* latencies) {
  const auto start = Clock::now();
  const bool ok = IsDone(PostRaw(client, p, "get_dashboarddetails"));
  if (latencies) latencies->push_back(MsSince(start));
  return ok;
}

const std::string& EncodedResult() {
  static const std::string encoded = httplib::detail::encode_query_param(
      R"({"score":900,"coins":12,"ride_time":10,"distance":150,"damage":1,"xp":8})");
  return encoded;
}

/// One run: get_surf opens it, update_score takes its result. Both latencies are kept.
/// Returns true only when the server confirmed the result.
bool RunUpload(httplib::Client& client, const BenchPlayer& p, std::vector<float>* latencies) {
  auto start = Clock::now();
  const std::string surf = PostRaw(client, p, "get_surf", "unit_id=101&unit_type=1");
  if (latencies) latencies->push_back(MsSince(start));
  const std::string game = TextField(surf, "game_token");
  if (game.empty()) return false;
  start = Clock::now();
  const std::string reply = PostRaw(client, p, "update_score", "game_id=" + game + "&result=" + EncodedResult());
  if (latencies) latencies->push_back(MsSince(start));
  return IsDone(reply);
}

std::vector<BenchPlayer> MakePlayers(int port, int count, const std::string& prefix) {
  auto client = Connect(port);
  std::vector<BenchPlayer> players;
  for (int i = 0; i < count; ++i) {
    BenchPlayer p{prefix + std::to_string(i), "", ""};
    const json guest = Post(client, p, "play_as_guest");
    p.token = guest.value("token", "");
    p.aid = guest.value("aid", "");
    if (p.token.empty()) {
      std::fprintf(stderr, "play_as_guest failed: %s\n", guest.dump().c_str());
      return {};
    }
    players.push_back(p);
  }
  return players;
}

/// Single-row inserts, one transaction each, on a fresh file kept as the server keeps its own: the
/// same connection settings (so the same durability and no checkpoint at commit) and the same WAL
/// policy, a thread that checkpoints beside the inserts and restarts the WAL between two of them
/// once it is long, and the inserting connection itself restarting it past the hard bound. The
/// first half second is not counted: the file and the page cache settle in it.
double BareSqliteInsertRate(const std::filesystem::path& dir, double seconds) {
  using Wal = tls::SqliteWalPolicy;
  constexpr double kBareWarmupSeconds = 0.5;
  tls::PrepareSqliteLibrary();  // the library set up as the server sets it up
  const auto path = dir / "bare.db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.string().c_str(), &db) != SQLITE_OK) return 0;
  sqlite3_busy_timeout(db, 5000);  // as the server's connections: the checkpointer may hold a lock a moment
  for (const char* pragma : tls::SqliteConnectionPragmas()) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL)", nullptr, nullptr, nullptr);
  int walFrames = 0;
  sqlite3_wal_hook(
      db,
      [](void* frames, sqlite3*, const char*, int n) {
        *static_cast<int*>(frames) = n;
        return SQLITE_OK;
      },
      &walFrames);
  std::string error;
  auto checkpointer = tls::SqliteConnection::Open(path.string(), error);
  std::mutex betweenInserts;  // held by each insert; the restart takes it as the server's writer queue would
  std::atomic<bool> done{false};
  std::thread checkpoints([&] {
    while (!done.load()) {
      std::this_thread::sleep_for(Wal::kCheckpointInterval);
      int frames = 0;
      if (!checkpointer) continue;
      checkpointer->Checkpoint(tls::CheckpointMode::Passive, 0, frames);
      if (frames > Wal::kRestartFrames) {
        std::lock_guard hold(betweenInserts);
        checkpointer->Checkpoint(tls::CheckpointMode::Restart, Wal::kRestartBusyMs, frames);
      }
    }
  });
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t (v) VALUES (?1)", -1, &insert, nullptr);
  int64_t count = 0;
  auto start = Clock::now();
  const auto warm = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBareWarmupSeconds));
  const auto end = warm + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  bool counting = false;
  for (auto now = start; now < end; now = Clock::now()) {
    if (!counting && now >= warm) {
      counting = true;
      count = 0;
      start = now;
    }
    std::lock_guard hold(betweenInserts);
    sqlite3_bind_text(insert, 1, "a row of about the size of a run", -1, SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) {
      std::fprintf(stderr, "bare insert failed: %s\n", sqlite3_errmsg(db));
      counting = false;
      break;
    }
    sqlite3_reset(insert);
    ++count;
    if (walFrames > Wal::kMostFrames) {
      sqlite3_busy_timeout(db, Wal::kRestartBusyMs);
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
      sqlite3_busy_timeout(db, 5000);
      walFrames = 0;
    }
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  done = true;
  checkpoints.join();
  checkpointer.reset();
  sqlite3_finalize(insert);
  sqlite3_close(db);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  return counting ? static_cast<double>(count) / elapsed : 0;
}

/// A fresh database on a PostgreSQL server, dropped when the object goes.
class PostgresScratch {
 public:
  explicit PostgresScratch(const std::string& adminUrl) : adminUrl(adminUrl) {
    name = "tls_bench_" + std::to_string(getpid());
    std::string error;
    auto admin = tls::PostgresConnection::Open(adminUrl, error);
    if (!admin) {
      std::fprintf(stderr, "postgres: %s\n", error.c_str());
      return;
    }
    admin->Exec("DROP DATABASE IF EXISTS " + name);
    if (admin->Exec("CREATE DATABASE " + name).status != tls::SqlStatus::Ok) return;
    const auto slash = adminUrl.rfind('/');
    url = adminUrl.substr(0, slash + 1) + name;
  }
  ~PostgresScratch() {
    if (url.empty()) return;
    std::string error;
    if (auto admin = tls::PostgresConnection::Open(adminUrl, error)) {
      admin->Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    }
  }
  const std::string& Url() const { return url; }

 private:
  std::string adminUrl, name, url;
};

std::unique_ptr<tls::SqlConnection> OpenDatabase(const std::filesystem::path& dir, const std::string& database) {
  std::string error;
  std::unique_ptr<tls::SqlConnection> connection;
  if (database.empty()) {
    connection = tls::SqliteConnection::Open((dir / "tidelark.db").string(), error);
  } else {
    connection = tls::PostgresConnection::Open(database, error);
  }
  if (!connection) std::fprintf(stderr, "cannot read the database back: %s\n", error.c_str());
  return connection;
}

struct Backend {
  std::string label;
  std::string database;  // empty: SQLite
};

std::vector<Backend> Backends(const Options& options, std::unique_ptr<PostgresScratch>& scratch) {
  std::vector<Backend> backends = {{"sqlite", ""}};
  if (!options.postgresUrl.empty()) {
    scratch = std::make_unique<PostgresScratch>(options.postgresUrl);
    if (!scratch->Url().empty()) backends.push_back({"postgres", scratch->Url()});
  }
  return backends;
}

int RunTable(const Options& options) {
  const int maxClients = *std::max_element(options.clients.begin(), options.clients.end());
  const auto root = std::filesystem::temp_directory_path() / ("tls-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  std::printf("%-9s %-13s %7s %12s %9s %9s %8s\n", "store", "load", "clients", "rate /s", "p50 ms", "p99 ms",
              "failed");

  std::unique_ptr<PostgresScratch> scratch;
  int status = 0;
  double bare = 0;
  for (const Backend& backend : Backends(options, scratch)) {
    const auto server = StartServer(root / backend.label, backend.database);
    const auto players = server ? MakePlayers(server->Port(), maxClients, "bench-device-") : std::vector<BenchPlayer>{};
    if (players.empty()) return 1;
    const std::pair<const char*, bool (*)(httplib::Client&, const BenchPlayer&, std::vector<float>*)> loads[] = {
        {"hello", Hello}, {"remoteconfig", RemoteConfig}, {"dashboard", Dashboard}, {"run upload", RunUpload}};
    for (const auto& [name, item] : loads) {
      if (!options.only.empty() && options.only != name) continue;
      for (int clients : options.clients) {
        if (item == RunUpload && backend.database.empty()) {
          // Measured right before each SQLite upload cell it is compared with, so that both see the
          // same load on the machine.
          bare = BareSqliteInsertRate(root, options.seconds);
          std::printf("%-9s %-13s %7d %12.0f %9s %9s %8s\n", "sqlite", "bare insert", 1, bare, "-", "-", "-");
        }
        const CellResult r = Load(server->Port(), players, clients, options.seconds, item);
        char versusBare[32] = "";
        if (item == RunUpload && bare > 0) std::snprintf(versusBare, sizeof versusBare, "  %.2f x bare", r.rate / bare);
        std::printf("%-9s %-13s %7d %12.0f %9.2f %9.2f %8lld%s\n", backend.label.c_str(), name, clients, r.rate,
                    r.p50Ms, r.p99Ms, static_cast<long long>(r.failures), versusBare);
        std::fflush(stdout);
        if (r.failures > 0) status = 1;
      }
    }
  }
  std::filesystem::remove_all(root);
  return status;
}

/// The upload load for a long stretch, then every account read back from the database.
int RunSoak(const Options& options) {
  const int clients = *std::max_element(options.clients.begin(), options.clients.end());
  const auto root = std::filesystem::temp_directory_path() / ("tls-soak-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  std::unique_ptr<PostgresScratch> scratch;
  int status = 0;
  for (const Backend& backend : Backends(options, scratch)) {
    const auto dir = root / backend.label;
    const auto server = StartServer(dir, backend.database);
    const auto players = server ? MakePlayers(server->Port(), clients, "soak-device-") : std::vector<BenchPlayer>{};
    if (players.empty()) return 1;
    int64_t startCoins = 0;
    {
      auto client = Connect(server->Port());
      startCoins = Post(client, players[0], "get_dashboarddetails").value("coin_balance", int64_t{-1});
    }
    std::vector<int64_t> confirmed(players.size(), 0);
    std::atomic<int64_t> failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::vector<float>> latencies(players.size());
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (std::size_t t = 0; t < players.size(); ++t) {
      threads.emplace_back([&, t] {
        auto client = Connect(server->Port());
        while (!stop.load(std::memory_order_relaxed)) {
          if (RunUpload(client, players[t], &latencies[t])) {
            ++confirmed[t];
          } else {
            failed.fetch_add(1);
          }
        }
      });
    }
    // The WAL's size, looked at every second: it must stay bounded however long the load runs.
    std::uintmax_t largestWal = 0;
    const auto wal = dir / "tidelark.db-wal";
    for (double waited = 0; waited < options.soakSeconds; waited += 1) {
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(1.0, options.soakSeconds - waited)));
      std::error_code ec;
      largestWal = std::max(largestWal, std::filesystem::exists(wal, ec) ? std::filesystem::file_size(wal, ec) : 0);
    }
    stop = true;
    for (auto& thread : threads) thread.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    server->Stop(SIGTERM);

    std::vector<float> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    int64_t total = 0;
    for (int64_t c : confirmed) total += c;
    std::printf("%s: %d clients for %.0f s: %lld runs confirmed (%.0f /s), %lld failed, request p50 %.2f ms, p99 "
                "%.2f ms, max %.1f ms\n",
                backend.label.c_str(), clients, elapsed, static_cast<long long>(total), total / elapsed,
                static_cast<long long>(failed.load()), all.empty() ? 0 : all[all.size() / 2],
                all.empty() ? 0 : all[all.size() * 99 / 100], all.empty() ? 0 : all.back());

    auto db = OpenDatabase(dir, backend.database);
    if (!db) return 1;
    int64_t mismatches = 0;
    for (std::size_t t = 0; t < players.size(); ++t) {
      const auto r = db->Exec("SELECT a.coins, (SELECT COUNT(*) FROM runs r WHERE r.account_id = a.id AND r.state = 1) "
                              "FROM accounts a WHERE a.aid = '" + players[t].aid + "'");
      if (r.status != tls::SqlStatus::Ok || r.rows.empty()) {
        ++mismatches;
        continue;
      }
      const int64_t coins = r.rows[0].Int(0);
      const int64_t accepted = r.rows[0].Int(1);
      if (accepted != confirmed[t] || coins != startCoins + kRunCoins * confirmed[t]) {
        std::printf("  %s: confirmed %lld, accepted in the database %lld, coins %lld (expected %lld)\n",
                    players[t].device.c_str(), static_cast<long long>(confirmed[t]),
                    static_cast<long long>(accepted), static_cast<long long>(coins),
                    static_cast<long long>(startCoins + kRunCoins * confirmed[t]));
        ++mismatches;
      }
    }
    std::printf("%s: read back %zu accounts: %lld disagree with what the clients were told\n", backend.label.c_str(),
                players.size(), static_cast<long long>(mismatches));
    if (backend.database.empty()) std::printf("sqlite: largest WAL seen: %.1f MB\n", largestWal / 1e6);
    if (mismatches > 0 || failed.load() > 0) status = 1;
  }
  std::filesystem::remove_all(root);
  return status;
}

std::vector<int> ParseList(const std::string& text) {
  std::vector<int> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto comma = text.find(',', pos);
    const int n = std::atoi(text.substr(pos, comma - pos).c_str());
    if (n > 0) out.push_back(n);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const char* url = std::getenv("TL_BENCH_PG_URL")) options.postgresUrl = url;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--seconds") {
      options.seconds = std::atof(value.c_str());
    } else if (flag == "--clients") {
      options.clients = ParseList(value);
    } else if (flag == "--postgres") {
      options.postgresUrl = value;
    } else if (flag == "--only") {
      options.only = value;
    } else if (flag == "--soak") {
      options.soakSeconds = std::atof(value.c_str());
    } else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  if (options.clients.empty() || options.seconds <= 0) {
    std::fprintf(stderr, "--clients wants a list of positive counts, --seconds a positive time\n");
    return 2;
  }
  return options.soakSeconds > 0 ? RunSoak(options) : RunTable(options);
}
