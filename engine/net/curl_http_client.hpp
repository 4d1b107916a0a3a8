#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/net/http_client.hpp"

namespace tl {

/// HttpClient over libcurl's multi interface. Poll never blocks: it moves every transfer as far as
/// its sockets allow, then runs progress and completion callbacks. Not thread-safe: one thread sends
/// and polls. Connections are reused between requests to the same host.
class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient();
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpRequestId Send(HttpRequest request, HttpCallback done) override;
  bool Cancel(HttpRequestId id) override;
  void Poll() override;
  std::size_t InFlight() const override { return transfers_.size() + refused_.size() + delivering_.size(); }

  /// Blocks until a transfer's socket is ready or `maxWaitMs` (ms) passed, without running callbacks.
  /// For loops that have nothing else to do between polls (headless tools, tests).
  void WaitForActivity(int maxWaitMs);

  struct Transfer;

 private:
  /// Finishes a request that failed before it reached libcurl: its callback runs from the next Poll.
  HttpRequestId FailEarly(HttpCallback done, std::string why);

  void* multi_ = nullptr;
  HttpRequestId nextId_ = 1;
  std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;
  /// Requests refused before starting, delivered by the next Poll like any other completion.
  std::vector<std::pair<HttpRequestId, HttpCallback>> refused_;
  /// Transfers that ended in the current Poll and whose callbacks have not run yet.
  std::vector<std::unique_ptr<Transfer>> delivering_;
};

}  // namespace tl
