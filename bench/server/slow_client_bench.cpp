// A real tidelark-server (SQLite in a temporary folder) under 1,000 slow clients, each sending one
// byte every 5 s of a request's headers or of its body, from 50 loopback addresses; a client whose
// connection the server drops connects again at once, so the pressure never lets up. Meanwhile one
// normal player asks for the dashboard every 20 ms; its latencies are reported as p50/p99/max, with
// how many of its requests were answered and how many slow connections were open at the end.
#include "tests/server/server_binary.hpp"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSlowClients = 1000;
constexpr int kSourceAddresses = 50;      // 127.0.1.1 ...; an attack comes from many addresses
constexpr auto kTrickleEvery = 5s;        // one byte per slow client per this
constexpr auto kPlayerPause = 20ms;       // between the normal player's requests
constexpr auto kPlayerTimeout = 2s;       // a request not answered by then counts as failed
constexpr int kPlayerRequests = 1000;

const std::string kSlowHeaders =
    "POST /get_dashboarddetails HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: 40\r\n\r\n";
const std::string kSlowBodyHeaders =
    "POST /update_score HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: 30000\r\n\r\n";

int serverPort = 0;
std::string playerToken;

/// The slow clients: half trickle their headers, half send headers at once and trickle the body.
class SlowClients {
 public:
  SlowClients() {
    for (int i = 0; i < kSlowClients; ++i) clients.push_back({-1, i % 2 == 1, 0, {}});
    worker = std::thread([this] { Run(); });
  }
  ~SlowClients() {
    stop = true;
    worker.join();
    for (auto& c : clients) {
      if (c.fd >= 0) ::close(c.fd);
    }
  }
  int Open() const { return open.load(); }
  long Reconnects() const { return reconnects.load(); }

 private:
  struct Client {
    int fd;
    bool slowBody;
    std::size_t sent;
    Clock::time_point next;
  };

  void Connect(Client& c, std::size_t index) {
    c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl((127u << 24) | (1u << 8) | static_cast<uint32_t>(1 + index % kSourceAddresses));
    ::bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(serverPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    c.sent = 0;
    // Spread the trickle over the interval, as independent clients would.
    c.next = Clock::now() + std::chrono::milliseconds(index * 5000 / kSlowClients);
  }

  // Sends the next byte (or, for a slow body, the headers at once first); false when the server
  // has closed the connection.
  static bool Trickle(Client& c) {
    const std::string& script = c.slowBody ? kSlowBodyHeaders : kSlowHeaders;
    std::size_t length = 1;
    if (c.slowBody && c.sent < script.size()) length = script.size() - c.sent;
    char body = 'a';
    const char* data = c.sent < script.size() ? script.data() + c.sent : &body;
    const ssize_t n = ::send(c.fd, data, length, MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == ENOTCONN || errno == EINPROGRESS;
    c.sent += static_cast<std::size_t>(n);
    return true;
  }

  void Run() {
    for (std::size_t i = 0; i < clients.size(); ++i) Connect(clients[i], i);
    std::vector<pollfd> fds(clients.size());
    while (!stop) {
      for (std::size_t i = 0; i < clients.size(); ++i) fds[i] = {clients[i].fd, POLLIN, 0};
      ::poll(fds.data(), fds.size(), 50);
      const auto now = Clock::now();
      int alive = 0;
      for (std::size_t i = 0; i < clients.size(); ++i) {
        Client& c = clients[i];
        // A close or any reply (a refusal) ends this client's attempt.
        bool closed = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (!closed && now >= c.next) {
          closed = !Trickle(c);
          c.next = now + kTrickleEvery;
        }
        if (closed) {
          ::close(c.fd);
          Connect(c, i);
          ++reconnects;
        } else {
          ++alive;
        }
      }
      open = alive;
    }
  }

  std::vector<Client> clients;
  std::atomic<bool> stop{false};
  std::atomic<int> open{0};
  std::atomic<long> reconnects{0};
  std::thread worker;
};

std::string PlayerForm() { return "app_ver=1&platform=1&device_id=slow-bench-player"; }

void BM_PlayerUnderSlowClients(benchmark::State& state) {
  const bool freshConnections = state.range(0) == 1;
  SlowClients slow;
  std::this_thread::sleep_for(2s);  // let every slow client connect and start trickling

  std::unique_ptr<httplib::Client> kept;
  auto connect = [] {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", serverPort);
    client->set_tcp_nodelay(true);
    client->set_connection_timeout(kPlayerTimeout);
    client->set_read_timeout(kPlayerTimeout);
    client->set_write_timeout(kPlayerTimeout);
    return client;
  };
  std::vector<double> latencies;
  long answered = 0;
  for (auto _ : state) {
    if (freshConnections || !kept) kept = connect();
    kept->set_keep_alive(!freshConnections);
    const auto start = Clock::now();
    auto res = kept->Post("/get_dashboarddetails", {{"x-api-key", tls::test::kBinaryApiKey}, {"Authorization", playerToken}},
                          PlayerForm(), "application/x-www-form-urlencoded");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool ok = res && res->status == 200 &&
                    nlohmann::json::parse(res->body, nullptr, false).value("response_code", 0) == 1;
    answered += ok;
    if (!ok) kept.reset();
    latencies.push_back(ok ? seconds : std::chrono::duration<double>(kPlayerTimeout).count());
    state.SetIterationTime(seconds);
    std::this_thread::sleep_for(kPlayerPause);
  }
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))] * 1e3; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = latencies.back() * 1e3;
  state.counters["answered"] = static_cast<double>(answered) / static_cast<double>(latencies.size());
  state.counters["slow_open"] = slow.Open();
  state.counters["slow_reconnects"] = static_cast<double>(slow.Reconnects());
}

BENCHMARK(BM_PlayerUnderSlowClients)->ArgName("fresh_connection")->Arg(0)->Arg(1)->Iterations(kPlayerRequests)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tls::test::RaiseOpenFileLimit();
  tls::test::ServerBinary server;
  serverPort = server.Port();
  if (serverPort == 0) {
    std::fprintf(stderr, "the server did not start: %s\n", server.Stderr().c_str());
    return 1;
  }
  httplib::Client client("127.0.0.1", serverPort);
  auto guest = client.Post("/play_as_guest", {{"x-api-key", tls::test::kBinaryApiKey}}, PlayerForm(),
                           "application/x-www-form-urlencoded");
  if (guest) playerToken = nlohmann::json::parse(guest->body, nullptr, false).value("token", "");
  if (playerToken.empty()) {
    std::fprintf(stderr, "no guest session\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
