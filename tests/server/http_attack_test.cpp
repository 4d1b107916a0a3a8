// Attacks on the HTTP layer of the real tidelark-server binary, over real sockets: slow and
// half-open clients, huge announced bodies, a second server on the same port, bursts, body sizes
// around the old library limits, many slow readers of a large file, one address taking every
// connection. Each was able to stop or degrade the server once.
#include "tests/server/server_binary.hpp"
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

namespace tls::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

/// A raw TCP client from a chosen loopback address, for requests no HTTP library would send.
class RawClient {
 public:
  RawClient(int port, const char* from = "127.0.0.1") {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~RawClient() {
    if (fd >= 0) ::close(fd);
  }
  RawClient(const RawClient&) = delete;
  // The source is left with -1, so its destructor closes nothing. The tests keep clients in
  // vectors, which move them when they grow; a copied descriptor would be closed under the new
  // owner.
  RawClient(RawClient&& other) noexcept : fd(std::exchange(other.fd, -1)), connected(other.connected) {}

  // MSG_NOSIGNAL turns a write to a closed connection into a false result; without it SIGPIPE
  // would end the whole test program. A partial send also counts as false.
  bool Send(const std::string& bytes) { return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
  /// What arrives within `limit`, up to the peer closing; `closed` tells whether it did.
  std::string Receive(std::chrono::milliseconds limit, bool* closed = nullptr, std::size_t upTo = 1 << 20) {
    std::string got;
    const auto end = SteadyClock::now() + limit;
    if (closed) *closed = false;
    while (got.size() < upTo && SteadyClock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      // Rounded down to whole milliseconds, this can reach 0 or fall below it. It is raised to 1
      // before the poll, since 0 would spin and a negative timeout would wait without end.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
      if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left))) <= 0) continue;
      char buffer[16384];
      // Capped by what is still wanted, so a caller asking for 1024 bytes leaves the rest unread
      // in the socket.
      const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, upTo - got.size()), 0);
      // Zero is an orderly close and a negative value an error such as a reset; both count as
      // closed. Stopping because upTo or the deadline was reached leaves closed false.
      if (n <= 0) {
        if (closed) *closed = true;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  /// True when the server closes the connection within `limit` (whatever it sent first).
  bool ClosedWithin(std::chrono::milliseconds limit) {
    bool closed = false;
    Receive(limit, &closed);
    return closed;
  }
  void SetReceiveBuffer(int bytes) { ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

  int fd = -1;
  bool connected = false;
};

// A new client for each call, with timeouts that turn a stuck server into a failed check after
// seconds instead of a hanging test.
std::unique_ptr<httplib::Client> Client(int port) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_connection_timeout(5s);
  client->set_read_timeout(5s);
  return client;
}

// Returns the envelope, or an object holding only http_status when there is none: -1 for no
// answer, otherwise the HTTP code. Callers read fields with defaults, so a failed request shows up
// as the default value and does not throw.
json PostForm(int port, const std::string& endpoint, const std::string& body, const std::string& token = "") {
  httplib::Headers headers{{"x-api-key", kBinaryApiKey}};
  if (!token.empty()) headers.emplace("Authorization", token);
  auto res = Client(port)->Post(("/" + endpoint).c_str(), headers, body, "application/x-www-form-urlencoded");
  if (!res) return json{{"http_status", -1}};
  json reply = json::parse(res->body, nullptr, false);
  if (res->status != 200 || !reply.is_object()) return json{{"http_status", res->status}};
  return reply;
}

std::string DeviceForm(const std::string& device) { return "app_ver=1&platform=1&device_id=" + device; }

std::string GuestToken(int port, const std::string& device) {
  return PostForm(port, "play_as_guest", DeviceForm(device)).value("token", "");
}

// The liveness probe of these tests. A failed request has no response_code, falls back to 0 and so
// counts as not answered.
bool Answers(int port) { return PostForm(port, "get_remoteconfig", DeviceForm("probe")).value("response_code", 0) == 1; }

std::string HttpStatusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

TEST(HttpAttacks, SlowAndHalfOpenClientsAreCutOffAndNeverStopTheServer) {
  RaiseOpenFileLimit();
  ServerBinary server;
  ASSERT_GT(server.Port(), 0) << server.Stderr();
  struct Shape {
    const char* name;
    std::string opening;  // sent at once
    bool trickle;         // then one byte a second
    std::chrono::seconds cutOffBy;
  };
  // The body promises 5000 bytes but gets one per round, so it cannot be complete before the test
  // ends; only a time limit on the server can cut it off.
  const std::string bodyHeaders =
      "POST /get_remoteconfig HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: 5000\r\n\r\n";
  const Shape shapes[] = {
      {"silent after connecting", "", false, 8s},
      {"half a request line", "POST /get_remote", false, 8s},
      {"headers one byte a second", "P", true, 8s},
      {"body one byte a second", bodyHeaders, true, 18s},
  };
  // More slow clients than the old server had workers, spread over addresses under the per-address cap.
  constexpr int kPerShape = 40;
  struct Slow {
    const Shape* shape;
    RawClient client;
    bool cutOff = false;
  };
  std::vector<Slow> slow;
  int n = 0;
  for (const Shape& shape : shapes) {
    for (int i = 0; i < kPerShape; ++i, ++n) {
      const std::string from = "127.0.4." + std::to_string(1 + n % 8);
      slow.push_back({&shape, RawClient(server.Port(), from.c_str())});
      if (!shape.opening.empty()) slow.back().client.Send(shape.opening);
    }
  }
  const auto start = SteadyClock::now();
  int probes = 0, answered = 0;
  // Runs one second past the longest limit, 18 s, so a body cut off at the last allowed moment is
  // still seen.
  while (SteadyClock::now() - start < 19s) {
    for (Slow& s : slow) {
      if (s.cutOff) continue;
      bool closed = false;
      s.client.Receive(1ms, &closed);
      // A closed connection may show up only when writing, so a failed send counts as cut off too.
      if (!closed && s.shape->trickle) closed = !s.client.Send("a");
      if (closed) {
        s.cutOff = true;
        // This is the time at which the test notices, up to a round after the real close, so
        // cutOffBy has to leave room for the half-second sleep and the probe.
        EXPECT_LE(SteadyClock::now() - start, s.shape->cutOffBy) << s.shape->name;
      }
    }
    ++probes;
    answered += Answers(server.Port());
    std::this_thread::sleep_for(500ms);
  }
  EXPECT_EQ(answered, probes);
  // The time check above runs only for clients seen closing; this one catches those that were
  // never cut off.
  for (const Slow& s : slow) EXPECT_TRUE(s.cutOff) << s.shape->name;
}

TEST(HttpAttacks, AHugeAnnouncedBodyIsRefusedBeforeItIsSent) {
  ServerBinary server;
  ASSERT_GT(server.Port(), 0) << server.Stderr();
  std::vector<RawClient> clients;
  // Twice the old worker pool, all at once: none may hold anything.
  for (int i = 0; i < 64; ++i) {
    clients.emplace_back(server.Port());
    // A billion bytes are announced and three are sent, so the server can only answer in time by
    // judging the header alone.
    clients.back().Send("POST /update_score HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                        "Content-Length: 1000000000\r\n\r\nabc");
  }
  // Replies are read only after all 64 requests are out, which keeps the connections open side by
  // side.
  for (RawClient& c : clients) {
    bool closed = false;
    const std::string reply = c.Receive(5s, &closed);
    EXPECT_EQ(HttpStatusLine(reply).substr(0, 12), "HTTP/1.1 413");
    EXPECT_TRUE(closed);
  }
  EXPECT_TRUE(Answers(server.Port()));
}

TEST(HttpAttacks, ASecondServerOnATakenPortExitsWithTheReason) {
  ServerBinary first;
  ASSERT_GT(first.Port(), 0) << first.Stderr();
  const std::string taken = "127.0.0.1:" + std::to_string(first.Port());
  // The second server has a data folder of its own, so the port is the only thing the two can
  // clash over.
  ServerBinary second({"--listen", taken, "--data-dir", first.DataDir().string() + "/second", "--api-key", "k"}, false);
  EXPECT_EQ(second.Port(), 0);
  // Failures at start exit with 1, while the command line tests below expect 2 for bad flags.
  EXPECT_EQ(second.Wait(10s), 1);
  EXPECT_NE(second.Stderr().find("cannot listen on " + taken + ": Address already in use"), std::string::npos)
      << second.Stderr();
  EXPECT_TRUE(Answers(first.Port()));
}

TEST(HttpAttacks, ABurstOfConnectionsIsServedFromADeepListenQueue) {
  ServerBinary server;
  ASSERT_GT(server.Port(), 0) << server.Stderr();
  // The kernel reports a listening socket's queue size as its Send-Q.
  FILE* ss = ::popen(("ss -Hltn sport = :" + std::to_string(server.Port())).c_str(), "r");
  ASSERT_NE(ss, nullptr);
  char line[256] = {};
  int received = -1, backlog = -1;
  // If ss prints nothing, backlog stays at -1 and the check below fails.
  if (std::fgets(line, sizeof line, ss)) std::sscanf(line, "LISTEN %d %d", &received, &backlog);
  ::pclose(ss);
  // Linux caps the queue at net.core.somaxconn, so a machine with a lower setting fails here
  // whatever the server asks for.
  EXPECT_GE(backlog, 1024) << line;

  constexpr int kBurst = 64;
  std::atomic<int> answered{0};
  // A starting gate: the threads wait on the shared future and connect together once it is set.
  // Without it, early threads could be finished before the last ones were created.
  std::promise<void> go;
  std::shared_future<void> ready = go.get_future().share();
  std::vector<std::thread> threads;
  for (int i = 0; i < kBurst; ++i) {
    threads.emplace_back([&, i] {
      ready.wait();
      answered += Answers(server.Port());
    });
  }
  go.set_value();
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered, kBurst);
}

TEST(HttpAttacks, BodiesUpTo64KBAreOursToJudgeAndLargerOnesAreRefused) {
  ServerBinary server;
  ASSERT_GT(server.Port(), 0) << server.Stderr();
  const std::string token = GuestToken(server.Port(), "big-body");
  ASSERT_FALSE(token.empty());
  // Builds an update_score body for a run started just for it, since the cases each post a result.
  // A plus sign decodes to a space, so missions arrives as an empty object with blanks inside, and
  // each unit of padding adds exactly one byte to the body.
  auto runWithMissionsOf = [&](std::size_t padding) {
    const std::string game =
        PostForm(server.Port(), "get_surf", DeviceForm("big-body") + "&unit_id=101&unit_type=1", token)
            .value("game_token", "");
    const std::string result = httplib::detail::encode_query_param(
        R"({"score":0,"coins":0,"ride_time":1,"distance":0,"damage":1,"xp":0})");
    // A mission report padded with JSON whitespace: a large body of valid fields.
    const std::string missions = "%7B" + std::string(padding, '+') + "%7D";
    return DeviceForm("big-body") + "&game_id=" + game + "&result=" + result + "&missions=" + missions;
  };
  struct SizeCase {
    const char* name;
    std::size_t padding;
    bool chunked;
    int status;
  };
  // 12 KB of padding lies above 8 KB but leaves the whole body below the route's 16 KB. 64 KB of
  // padding reaches the limit alone, and the other fields push the body over it.
  const SizeCase cases[] = {
      {"over the old 8 KB form limit", 12 * 1024, false, 200},
      {"over 8 KB, chunked", 12 * 1024, true, 200},
      {"just over 64 KB", 64 * 1024, false, 413},
      {"over 64 KB, chunked", 70 * 1024, true, 413},
  };
  for (const SizeCase& c : cases) {
    std::string body = runWithMissionsOf(c.padding);
    if (c.status == 200) {
      ASSERT_LT(body.size(), 16 * 1024u) << c.name;  // the route's own limit for missions
    }
    RawClient raw(server.Port());
    // Connection: close makes the server end the connection after its reply, so Receive returns
    // then instead of waiting out its 5 seconds.
    std::string request = "POST /update_score HTTP/1.1\r\nHost: x\r\nConnection: close\r\nx-api-key: " + std::string(kBinaryApiKey) +
                          "\r\nAuthorization: " + token + "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    // A chunked body does not announce its length, so the limit has to be applied while the data
    // arrives.
    if (c.chunked) {
      request += "Transfer-Encoding: chunked\r\n\r\n";
      for (std::size_t at = 0; at < body.size(); at += 4000) {
        const std::string piece = body.substr(at, 4000);
        char size[16];
        // Chunk sizes are written in hex: a full piece of 4000 bytes is announced as fa0.
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        request += size + piece + "\r\n";
      }
      // The chunk of size zero marks the end of the body.
      request += "0\r\n\r\n";
    } else {
      request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    raw.Send(request);
    const std::string reply = raw.Receive(5s, nullptr);
    const std::string line = HttpStatusLine(reply);
    // The text before the code, HTTP/1.1 and a space, is 9 characters long.
    EXPECT_EQ(line.substr(9, 3), std::to_string(c.status)) << c.name << ": " << line;
    if (c.status == 200) {
      const json envelope = json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
      EXPECT_EQ(envelope.value("response_code", 0), 1) << c.name << ": " << envelope.dump();
    }
  }
}

TEST(HttpAttacks, ALargeFileReadSlowlyByManyIsStreamedWithoutGrowingMemory) {
  TempDir content;
  ServerBinary served({"--content", content.Path().string()});
  ASSERT_GT(served.Port(), 0) << served.Stderr();
  constexpr off_t kFileBytes = 96 << 20;
  {
    // The inner scope closes the stream, so the file is fully written before the first request.
    std::ofstream file(content.Path() / "big.bin", std::ios::binary);
    std::string block(1 << 20, 'b');
    for (off_t i = 0; i < kFileBytes; i += off_t(block.size())) file.write(block.data(), off_t(block.size()));
  }
  const long before = served.ResidentKiB();
  std::vector<RawClient> readers;
  for (int i = 0; i < 24; ++i) {
    readers.emplace_back(served.Port());
    // A small receive buffer fills at once, so the kernel cannot absorb much of the file on the
    // reader's behalf.
    readers.back().SetReceiveBuffer(4096);
    readers.back().Send("GET /content/big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  // Reads at most 1024 bytes per client and then stops, which leaves the 24 transfers stalled
  // midway.
  for (RawClient& r : readers) EXPECT_EQ(HttpStatusLine(r.Receive(5s, nullptr, 1024)), "HTTP/1.1 200 OK");
  // Gives the server time to read ahead, if it were going to, before its memory is measured.
  std::this_thread::sleep_for(1s);
  const long during = served.ResidentKiB();
  // Read whole, 24 copies would be over 2 GB; streamed, the readers cost their buffers only.
  EXPECT_LT(during - before, 64 * 1024) << before << " KiB before, " << during << " KiB with the readers";

  // A normal client must get the complete file while the slow readers are still connected.
  auto res = Client(served.Port())->Get("/content/big.bin");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body.size(), std::size_t(kFileBytes));
}

TEST(HttpAttacks, OneAddressCannotTakeEveryConnection) {
  RaiseOpenFileLimit();
  ServerBinary server;
  ASSERT_GT(server.Port(), 0) << server.Stderr();
  constexpr int kCap = 128;  // the server's default
  std::vector<RawClient> clients;
  // Opens 140 connections from one address, 12 more than the cap.
  for (int i = 0; i < kCap + 12; ++i) clients.emplace_back(server.Port(), "127.0.5.1");
  // The kernel completes a connection before the server accepts it, so a refused client sees the
  // close only later. The pause must stay well below the time after which silent connections are
  // cut off, or those would count as refused.
  std::this_thread::sleep_for(1s);
  int open = 0;
  for (RawClient& c : clients) {
    bool closed = false;
    c.Receive(1ms, &closed);
    open += !closed;
  }
  EXPECT_EQ(open, kCap);
  EXPECT_TRUE(Answers(server.Port()));
}

TEST(HttpAttacks, EveryRequestIsLoggedOnOneLineWithoutItsSecrets) {
  ServerBinary server;
  ASSERT_GT(server.Port(), 0) << server.Stderr();
  const std::string token = GuestToken(server.Port(), "logged-device");
  ASSERT_FALSE(token.empty());
  PostForm(server.Port(), "update_nickname", DeviceForm("logged-device") + "&nickname=SecretName", token);
  PostForm(server.Port(), "no_such_thing", DeviceForm("logged-device"));
  Client(server.Port())->Get("/content/missing.png");
  // The log is written by another process, so the last lines get a moment to arrive.
  std::this_thread::sleep_for(200ms);
  const std::string log = server.Stderr();
  EXPECT_NE(log.find("listening on 127.0.0.1:" + std::to_string(server.Port())), std::string::npos) << log;
  for (const char* line : {"POST /play_as_guest 200 ", "POST /update_nickname 200 ", "POST /no_such_thing 404 ",
                           "GET /content/missing.png 404 "}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  }
  // Time, method, target, status and milliseconds with one decimal, one line each.
  const std::regex shape(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ POST /play_as_guest 200 \d+\.\d ms\n)");
  EXPECT_TRUE(std::regex_search(log, shape)) << log;
  // The token and the key travelled in headers, the nickname and the device in bodies, so neither
  // part of a request may reach the log.
  for (const std::string& secret : {token, std::string("SecretName"), std::string("logged-device"),
                                    std::string(kBinaryApiKey)}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

TEST(ServerCommandLine, SaysWhatItIsAndRefusesBadFlagsInOneLine) {
  struct FlagCase {
    std::vector<std::string> flags;
    int exitCode;
    const char* says;  // in stdout for successes, stderr for errors
  };
  const FlagCase cases[] = {
      {{"--version"}, 0, "tidelark-server 0.1"},
      {{"--help"}, 0, "--listen TEXT=127.0.0.1:8700"},
      {{"--no-such-flag"}, 2, "--no-such-flag"},
      {{"--listen", "127.0.0.1:70000"}, 2, "port of 0 to 65535"},
      {{"--listen", "no-port"}, 2, "HOST:PORT"},
      {{"--listen"}, 2, "--listen"},
  };
  for (const FlagCase& c : cases) {
    // Each row is a fresh process, and its output is read only after Wait has seen it exit.
    ServerBinary run(c.flags, false);
    EXPECT_EQ(run.Wait(10s), c.exitCode) << c.says;
    const std::string said = c.exitCode == 0 ? run.Stdout() : run.Stderr();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    if (c.exitCode != 0) {
      // Exactly one line break means an error is a single complete line; the help text is not held
      // to this.
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
  }
}

TEST(ServerCommandLine, RefusesOutOfRangeNumbersAndADamagedStoreNamingTheFile) {
  TempDir scratch;
  const auto dir = scratch.Path();
  // Both config files hold a value one below the lowest allowed, and the message must name the
  // setting, its range and the value found. The temporary streams close at the end of their
  // statements, so the files are complete before a server reads them.
  std::ofstream(dir / "threads.json") << R"({"api_key": "k", "threads": 0})";
  std::ofstream(dir / "cap.json") << R"({"api_key": "k", "connections_per_address": -1})";
  std::filesystem::create_directories(dir / "damaged");
  // 8192 letters do not start with the SQLite file header, so the store cannot be opened as a
  // database.
  std::ofstream(dir / "damaged" / "tidelark.db") << std::string(8192, 'x');
  struct StartCase {
    std::vector<std::string> flags;
    std::string says;
  };
  const StartCase cases[] = {
      {{"--config", (dir / "threads.json").string()}, "threads must be 1 to 1024, got 0"},
      {{"--config", (dir / "cap.json").string()}, "connections_per_address must be 0 to 100000, got -1"},
      {{"--data-dir", (dir / "damaged").string(), "--api-key", "k"}, (dir / "damaged" / "tidelark.db").string()},
  };
  for (const StartCase& c : cases) {
    ServerBinary run(c.flags, false);
    EXPECT_EQ(run.Port(), 0);
    // A bad value from the config file exits with 1 like other failed starts, unlike a bad flag,
    // which exits with 2.
    EXPECT_EQ(run.Wait(10s), 1) << c.says;
    EXPECT_NE(run.Stderr().find(c.says), std::string::npos) << run.Stderr();
  }
}

}  // namespace
}  // namespace tls::test
