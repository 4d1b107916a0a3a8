// Load on a real tidelark-server (SQLite in a temporary folder): the bare GET /hello route, the
// dashboard and a run's upload, each from 1 and 8 client threads with keep-alive connections.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;

constexpr const char* kApiKey = "bench-key";
constexpr int kMaxThreads = 8;

int serverPort = 0;

struct BenchPlayer {
  std::string device;
  std::string token;
};
std::vector<BenchPlayer> players;

std::string Form(const BenchPlayer& p, const std::string& extra = "") {
  return "app_ver=1&platform=1&device_id=" + p.device + (extra.empty() ? "" : "&" + extra);
}

json Post(httplib::Client& client, const BenchPlayer& p, const std::string& endpoint, const std::string& extra = "") {
  httplib::Headers headers{{"x-api-key", kApiKey}};
  if (!p.token.empty()) headers.emplace("Authorization", p.token);
  auto res = client.Post(("/" + endpoint).c_str(), headers, Form(p, extra), "application/x-www-form-urlencoded");
  if (!res || res->status != 200) return json();
  return json::parse(res->body, nullptr, false);
}

httplib::Client Connect() {
  httplib::Client client("127.0.0.1", serverPort);
  client.set_keep_alive(true);
  // Without it a POST's body waits on the delayed ACK of its headers (~40 ms a request).
  client.set_tcp_nodelay(true);
  return client;
}

void BM_Hello(benchmark::State& state) {
  auto client = Connect();
  for (auto _ : state) {
    auto res = client.Get("/hello");
    if (!res || res->status != 200) state.SkipWithError("hello failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Dashboard(benchmark::State& state) {
  auto client = Connect();
  const BenchPlayer& p = players[static_cast<std::size_t>(state.thread_index())];
  for (auto _ : state) {
    if (Post(client, p, "get_dashboarddetails").value("response_code", 0) != 1) state.SkipWithError("dashboard failed");
  }
  state.SetItemsProcessed(state.iterations());
}

// One run's upload: get_surf opens it, update_score takes its result (two requests per item).
void BM_RunUpload(benchmark::State& state) {
  auto client = Connect();
  const BenchPlayer& p = players[static_cast<std::size_t>(state.thread_index())];
  const std::string result =
      R"({"score":900,"coins":12,"ride_time":10,"distance":150,"damage":1,"xp":8})";
  const std::string encoded = httplib::detail::encode_query_param(result);
  for (auto _ : state) {
    const json surf = Post(client, p, "get_surf", "unit_id=101&unit_type=1");
    const std::string game = surf.value("game_token", "");
    const json reply = Post(client, p, "update_score", "game_id=" + game + "&result=" + encoded);
    if (reply.value("response_code", 0) != 1) {
      state.SkipWithError(("update_score failed: " + reply.dump()).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// A repeated upload of a run already taken: the idempotent path alone.
void BM_UpdateScoreRepeat(benchmark::State& state) {
  auto client = Connect();
  const BenchPlayer& p = players[static_cast<std::size_t>(state.thread_index())];
  const std::string encoded =
      httplib::detail::encode_query_param(R"({"score":9,"coins":1,"ride_time":10,"distance":15,"damage":1,"xp":1})");
  const std::string game = Post(client, p, "get_surf", "unit_id=101&unit_type=1").value("game_token", "");
  Post(client, p, "update_score", "game_id=" + game + "&result=" + encoded);
  for (auto _ : state) {
    if (Post(client, p, "update_score", "game_id=" + game + "&result=" + encoded).value("response_code", 0) != 1) {
      state.SkipWithError("repeat failed");
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Hello)->Threads(1)->Threads(kMaxThreads)->UseRealTime();
BENCHMARK(BM_Dashboard)->Threads(1)->Threads(kMaxThreads)->UseRealTime();
BENCHMARK(BM_RunUpload)->Threads(1)->Threads(kMaxThreads)->UseRealTime();
BENCHMARK(BM_UpdateScoreRepeat)->Threads(1)->Threads(kMaxThreads)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto dir = std::filesystem::temp_directory_path() / ("tls-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    // The tree's rules, except that runs wear nothing, so one surfer can ride without end, and
    // results come back at once without the real-time and run-rate checks refusing them.
    std::ifstream in(std::string(TL_SOURCE_DIR) + "/server/config/rules.json");
    json rules = json::parse(in, nullptr, false);
    if (!rules.is_object()) return 1;
    rules["runs"]["energy_per_run"] = 0;
    rules["runs"]["damage_per_run"] = 0;
    rules["runs"]["start_slack_seconds"] = 3600;
    rules["runs"]["max_runs_per_minute"] = 1000000000;
    std::ofstream(dir / "rules.json") << rules.dump();
  }
  int out[2];
  if (pipe(out) != 0) return 1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    const std::string data = dir.string();
    const std::string rules = (dir / "rules.json").string();
    execl(TLS_SERVER_BINARY, TLS_SERVER_BINARY, "--listen", "127.0.0.1:0", "--data-dir", data.c_str(), "--api-key",
          kApiKey, "--rules", rules.c_str(), "--bench-routes", nullptr);
    _exit(127);
  }
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char line[128] = {};
  if (!fgets(line, sizeof line, lines) || std::sscanf(line, "listening on 127.0.0.1:%d", &serverPort) != 1) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  auto client = Connect();
  for (int i = 0; i < kMaxThreads; ++i) {
    BenchPlayer p{"bench-device-" + std::to_string(i), ""};
    p.token = Post(client, p, "play_as_guest").value("token", "");
    players.push_back(p);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  fclose(lines);
  std::filesystem::remove_all(dir);
  return 0;
}
