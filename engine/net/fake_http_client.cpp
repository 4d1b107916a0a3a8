/*
 * Stands in for a network client by keeping two parallel lists under the same ids: pending_ holds
 * the requests a test can inspect, waiting_ holds their callbacks and any answers. Send fills
 * both, Reply, ReplyOldest or the responder only store an answer, and Poll delivers it and removes
 * both entries. No callback runs outside Poll.
 */
#include "engine/net/fake_http_client.hpp"

#include <algorithm>

namespace tl {

HttpRequestId FakeHttpClient::Send(HttpRequest request, HttpCallback done) {
  const HttpRequestId id = nextId_++;
  // Copied here because the original is moved into pending_ below, after the responder has read
  // it.
  sent_.push_back(request);
  std::optional<HttpResponse> answer;
  if (responder) answer = responder(request);
  pending_.push_back({id, std::move(request)});
  waiting_.push_back({id, std::move(done), std::move(answer)});
  return id;
}

bool FakeHttpClient::Cancel(HttpRequestId id) {
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.id == id; });
  if (it == waiting_.end()) return false;
  waiting_.erase(it);
  std::erase_if(pending_, [&](const Pending& p) { return p.id == id; });
  return true;
}

bool FakeHttpClient::Reply(HttpRequestId id, HttpResponse response) {
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.id == id; });
  // The first answer wins: a second Reply before the next Poll returns false and leaves it
  // unchanged.
  if (it == waiting_.end() || it->answer) return false;
  it->answer = std::move(response);
  return true;
}

bool FakeHttpClient::ReplyOldest(HttpResponse response) {
  for (Waiting& w : waiting_) {
    if (!w.answer) {
      w.answer = std::move(response);
      return true;
    }
  }
  return false;
}

void FakeHttpClient::Poll() {
  // Answers given so far, in request order; callbacks may send, cancel or answer more.
  std::vector<HttpRequestId> ready;
  for (const Waiting& w : waiting_) {
    if (w.answer) ready.push_back(w.id);
  }
  for (HttpRequestId id : ready) {
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.id == id; });
    // An earlier callback in this loop may have cancelled this id, so each one is looked up
    // afresh.
    if (it == waiting_.end()) continue;
    HttpCallback done = std::move(it->done);
    HttpResponse response = std::move(*it->answer);
    // Both entries go before the callback runs, so it sees the request as finished and may change
    // the lists.
    waiting_.erase(it);
    std::erase_if(pending_, [&](const Pending& p) { return p.id == id; });
    if (done) done(std::move(response));
  }
}

HttpResponse FakeHttpClient::Make(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

HttpResponse FakeHttpClient::Fail(HttpError error) {
  HttpResponse response;
  response.error = error;
  response.errorText = ToString(error);
  return response;
}

}  // namespace tl
