#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/net/http_client.hpp"

namespace tl {

/// An HttpClient without sockets for tests: it records every request and answers only what the test
/// tells it to, from the next Poll, in the order the answers were given.
class FakeHttpClient final : public HttpClient {
 public:
  struct Pending {
    HttpRequestId id = 0;
    HttpRequest request;
  };

  HttpRequestId Send(HttpRequest request, HttpCallback done) override;
  bool Cancel(HttpRequestId id) override;
  void Poll() override;
  std::size_t InFlight() const override { return pending_.size(); }

  /// Requests sent and not answered or cancelled yet, oldest first.
  const std::vector<Pending>& pending() const { return pending_; }
  /// Every request ever sent, in order.
  const std::vector<HttpRequest>& sent() const { return sent_; }

  /// Answers request `id` at the next Poll. False when it is not pending.
  bool Reply(HttpRequestId id, HttpResponse response);
  /// Answers the oldest pending request at the next Poll. False when none is pending.
  bool ReplyOldest(HttpResponse response);

  /// When set, answers each new request it returns a response for (at the next Poll).
  std::function<std::optional<HttpResponse>(const HttpRequest&)> responder;

  /// A reply of `status` with `body`, for Reply.
  static HttpResponse Make(int status, std::string body);
  /// A transport failure of `error`, for Reply.
  static HttpResponse Fail(HttpError error);

 private:
  struct Waiting {
    HttpRequestId id = 0;
    HttpCallback done;
    std::optional<HttpResponse> answer;
  };

  HttpRequestId nextId_ = 1;
  std::vector<Pending> pending_;
  std::vector<Waiting> waiting_;
  std::vector<HttpRequest> sent_;
};

}  // namespace tl
