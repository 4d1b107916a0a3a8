/*
 * Runs the curl-based HTTP client against a real server in the same process, so that escaping,
 * headers, time-outs and cancelling are tested over actual sockets. A test sends a request with a
 * callback, then drives the client by waiting for activity and polling until the callback has run.
 * The server's loop has its own thread, and its handlers share a small state under a mutex that
 * lets /hold keep a request open until the server stops.
 */
#include "engine/net/curl_http_client.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tl {
namespace {

/// A real HTTP server on 127.0.0.1 in this process, on a port of the system's choosing.
class LocalServer {
 public:
  // ManyRequestsRunTogether opens up to 20 connections at once; with fewer workers than
  // connections, some requests would wait for a worker to come free.
  static constexpr int kWorkers = 32;

  LocalServer() {
    server_.set_tcp_nodelay(true);
    // A keep-alive connection holds a worker, so one per concurrent connection of the tests.
    server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // Writes the decoded fields back as name=value lines, in the name order of the server's
    // parameter map. The request's content type returns in a header so that the test can see it.
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      std::string out;
      for (const auto& [name, value] : req.params) out += name + "=" + value + "\n";
      res.set_header("X-Content-Type", req.get_header_value("Content-Type"));
      res.set_content(out, "text/plain");
    });
    server_.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Api-Key-Seen", req.get_header_value("x-api-key"));
      res.set_header("X-Authorization-Seen", req.get_header_value("Authorization"));
      res.set_content("ok", "text/plain");
    });
    server_.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("{\"status\":\"S\"}", "application/json");
    });
    server_.Get("/bytes/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
    });
    // Blocks its worker until Stop sets released_. The count goes up before the wait, so held()
    // tells a test that the request has really arrived.
    server_.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++held_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    // Binding happens here rather than in the thread, so port_ is set before the thread starts and
    // before Url() can be called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      listenEnded_ = true;
    });
    // stop() before the loop runs would be lost, so wait for it to start.
    while (!server_.is_running() && !listenEnded_) std::this_thread::yield();
  }

  ~LocalServer() { Stop(); }

  void Stop() {
    {
      // Handlers waiting in /hold have to be let go before the join, since the listening loop
      // waits for its workers before it returns. Setting the flag under the mutex keeps a handler
      // from missing the wake-up between its check and its sleep.
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    server_.stop();
    // The check makes a second Stop harmless, for instance an explicit one followed by the
    // destructor's.
    if (thread_.joinable()) thread_.join();
  }

  /// Requests that reached /hold so far.
  int held() {
    std::lock_guard lock(mutex_);
    return held_;
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  bool released_ = false;
  // Written by the server thread and read by the constructor, hence atomic. If listening fails at
  // once, it ends the constructor's wait, which would otherwise spin forever.
  std::atomic<bool> listenEnded_ = false;
};

/// A loopback port with nobody listening: bound, then closed without listen().
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so the system picks a free one on bind; getsockname then reads back which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

/// Polls until `done` holds; the bound only keeps a broken test from hanging.
template <class Pred>
bool PollUntil(CurlHttpClient& client, Pred done) {
  // The condition is tested before each wait, so one that already holds returns at once.
  for (int i = 0; i < 2000 && !done(); ++i) {
    client.WaitForActivity(20);
    client.Poll();
  }
  return done();
}

HttpRequest Get(const std::string& url) {
  HttpRequest request;
  request.url = url;
  return request;
}

class CurlHttpClientTest : public ::testing::Test {
 protected:
  // Turns the callback interface into a blocking call. An empty result means no reply came within
  // the polling bound, while a failed request still gives a response with its error set.
  std::optional<HttpResponse> Fetch(HttpRequest request) {
    std::optional<HttpResponse> result;
    client.Send(std::move(request), [&](HttpResponse&& r) { result = std::move(r); });
    PollUntil(client, [&] { return result.has_value(); });
    return result;
  }

  // Declared before the client so that it is destroyed after it: the client's connections are gone
  // by the time the server stops.
  LocalServer server;
  CurlHttpClient client;
};

TEST_F(CurlHttpClientTest, FormPostArrivesEscapedAndParsesBackToTheSameFields) {
  HttpRequest request;
  request.method = HttpMethod::Post;
  request.url = server.Url("/echo");
  // The values hold characters that mean something in a form body: a raw & would split a field in
  // two, and a raw + would be read as a space. An empty value, a line break and non-ASCII bytes
  // must survive as well.
  request.form = {{"email_id", "a+b@example.com"}, {"nickname", "Sam & \"Co\" = 100%"},
                  {"result", "{\"score\": 12, \"line\": \"a\\nb\"}"}, {"empty", ""}, {"utf8", "\xC3\xA9t\xC3\xA9"}};
  auto response = Fetch(request);
  ASSERT_TRUE(response && response->ok()) << (response ? response->errorText : "no reply");
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->headers["x-content-type"], "application/x-www-form-urlencoded");
  std::string expected;
  // The server answers in name order, so the expected text is sorted too: "empty" was sent fourth
  // but comes back second, after "email_id".
  std::multimap<std::string, std::string> sorted(request.form.begin(), request.form.end());
  for (const auto& [name, value] : sorted) expected += name + "=" + value + "\n";
  EXPECT_EQ(response->body, expected);
}

TEST_F(CurlHttpClientTest, SendsRequestHeaders) {
  HttpRequest request = Get(server.Url("/headers"));
  request.headers = {{"x-api-key", "key-123"}, {"Authorization", "raw-token"}};
  auto response = Fetch(request);
  ASSERT_TRUE(response && response->ok());
  EXPECT_EQ(response->headers["x-api-key-seen"], "key-123");
  EXPECT_EQ(response->headers["x-authorization-seen"], "raw-token");
}

TEST_F(CurlHttpClientTest, AnHttpErrorStatusIsAReplyNotATransportError) {
  for (int status : {200, 404, 500, 503}) {
    auto response = Fetch(Get(server.Url("/status/" + std::to_string(status))));
    ASSERT_TRUE(response && response->ok()) << status;
    EXPECT_EQ(response->status, status);
    EXPECT_EQ(response->body, "{\"status\":\"S\"}");
    EXPECT_EQ(response->headers["content-type"], "application/json");
  }
}

TEST_F(CurlHttpClientTest, ReportsDownloadProgressUpToTheWholeBody) {
  constexpr std::uint64_t kSize = 3u << 20;
  std::vector<HttpProgress> seen;
  HttpRequest request = Get(server.Url("/bytes/" + std::to_string(kSize)));
  request.onProgress = [&](const HttpProgress& p) { seen.push_back(p); };
  auto response = Fetch(request);
  ASSERT_TRUE(response && response->ok());
  EXPECT_EQ(response->body.size(), kSize);
  ASSERT_FALSE(seen.empty());
  // Reports may repeat a count but must not go back, and the last one has to show the full 3 MiB
  // as both downloaded and total.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].downloaded, seen[i - 1].downloaded);
  EXPECT_EQ(seen.back().downloaded, kSize);
  EXPECT_EQ(seen.back().total, kSize);
}

TEST_F(CurlHttpClientTest, TransportFailuresAreTellable) {
  const int closedPort = ClosedPort();
  struct Case {
    const char* name;
    HttpRequest request;
    HttpError error;
  };
  // /hold does not answer while the test runs, so only the time-out can end this request. Its
  // handler stays blocked until the fixture stops the server.
  HttpRequest slow = Get(server.Url("/hold"));
  slow.timeoutMs = 200;
  HttpRequest big = Get(server.Url("/bytes/4096"));
  big.maxBodyBytes = 1000;
  HttpRequest injected = Get(server.Url("/headers"));
  // Sent as it is, the line break would end the x-api-key header and make X-Admin a header of its
  // own. The client must fail the request instead.
  injected.headers = {{"x-api-key", "k\r\nX-Admin: 1"}};
  const Case cases[] = {
      {"time-out", slow, HttpError::TimedOut},
      {"closed port", Get("http://127.0.0.1:" + std::to_string(closedPort) + "/"), HttpError::CouldNotConnect},
      {"body over the limit", big, HttpError::Transport},
      {"not http", Get("file:///etc/hostname"), HttpError::Transport},
      {"header with a line break", injected, HttpError::Transport},
  };
  for (const Case& c : cases) {
    auto response = Fetch(c.request);
    ASSERT_TRUE(response) << c.name;
    EXPECT_EQ(response->error, c.error) << c.name;
    // A failure carries no partial result: even the body over the limit, 4096 bytes against 1000,
    // comes back empty and with status 0.
    EXPECT_EQ(response->status, 0) << c.name;
    EXPECT_TRUE(response->body.empty()) << c.name;
    EXPECT_FALSE(response->errorText.empty()) << c.name;
  }
  EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(CurlHttpClientTest, ACancelledRequestNeverCallsBack) {
  bool heldCalled = false;
  const HttpRequestId held = client.Send(Get(server.Url("/hold")), [&](HttpResponse&&) { heldCalled = true; });
  // Waits until the handler has the request, so that Cancel meets one in progress rather than one
  // not yet sent.
  ASSERT_TRUE(PollUntil(client, [&] { return server.held() == 1; }));
  EXPECT_TRUE(client.Cancel(held));
  // A cancelled id is no longer known, so cancelling it again reports false, as does an id that
  // was never handed out.
  EXPECT_FALSE(client.Cancel(held));
  EXPECT_FALSE(client.Cancel(987654));
  EXPECT_EQ(client.InFlight(), 0u);
  // Another request still completes, and the cancelled one stays silent.
  auto after = Fetch(Get(server.Url("/status/200")));
  ASSERT_TRUE(after && after->ok());
  EXPECT_FALSE(heldCalled);
}

TEST_F(CurlHttpClientTest, CallbacksMaySendAndCancelRequests) {
  // Two requests end in the same Poll; the first one's callback cancels the second and sends a third.
  std::vector<std::string> order;
  // Captured by reference because the id exists only once the second Send has returned; the first
  // callback reads it later, during Poll.
  HttpRequestId second = 0;
  bool thirdDone = false;
  client.Send(Get("file:///a"), [&](HttpResponse&&) {
    order.push_back("first");
    // The second request may already have failed by now, but cancelling must still hold back its
    // callback, so "second" never enters the order.
    client.Cancel(second);
    client.Send(Get(server.Url("/status/204")), [&](HttpResponse&& r) {
      order.push_back("third " + std::to_string(r.status));
      thirdDone = true;
    });
  });
  second = client.Send(Get("file:///b"), [&](HttpResponse&&) { order.push_back("second"); });
  ASSERT_TRUE(PollUntil(client, [&] { return thirdDone; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "third 204"}));
}

TEST_F(CurlHttpClientTest, ManyRequestsRunTogether) {
  constexpr int kCount = 20;
  int done = 0;
  for (int i = 0; i < kCount; ++i) {
    // `i` is captured by value because the callbacks run after the loop has moved on. Sizes from
    // 1000 to 1019 differ per request, so a body delivered to the wrong callback would show.
    client.Send(Get(server.Url("/bytes/" + std::to_string(1000 + i))), [&, i](HttpResponse&& r) {
      EXPECT_TRUE(r.ok()) << r.errorText;
      EXPECT_EQ(r.body.size(), static_cast<size_t>(1000 + i));
      ++done;
    });
  }
  // Nothing has been polled yet, so all 20 still count as in flight, even if the server has
  // already answered some.
  EXPECT_EQ(client.InFlight(), static_cast<size_t>(kCount));
  ASSERT_TRUE(PollUntil(client, [&] { return done == kCount; }));
  EXPECT_EQ(client.InFlight(), 0u);
}

}  // namespace
}  // namespace tl
