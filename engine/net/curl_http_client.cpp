/*
 * Runs HTTP requests side by side on one libcurl multi handle and moves them forward when the
 * owner calls Poll. Send either registers a Transfer in `transfers_` or queues a refusal in
 * `refused_`, and returns an id in both cases without calling back. During Poll libcurl fills each
 * Transfer through the static callbacks; finished ones move to `delivering_`, and user callbacks
 * run after that, so they may call Send or Cancel. No lock guards these containers, so calls on
 * one client must not overlap.
 */
#include "engine/net/curl_http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>

#include "engine/net/form_encoding.hpp"

namespace tl {

// libcurl holds raw pointers to this object as callback data, so its address must stay the same
// while the request runs; moving the owning unique_ptr between containers keeps it. Take the easy
// handle off the multi handle before destroying a Transfer that was added.
struct CurlHttpClient::Transfer {
  HttpRequestId id = 0;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  HttpRequest request;
  HttpCallback done;
  HttpResponse response;
  HttpProgress progress;
  // The progress last passed to the user; Poll compares it with `progress` to stay silent when
  // nothing moved.
  HttpProgress reported;
  // Set by OnBody so that Poll can tell an oversized reply from other write errors.
  bool overLimit = false;

  ~Transfer() {
    // The easy handle goes first because it still refers to the header list, which libcurl does
    // not copy.
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }
};

namespace {

// Two clients may be constructed at the same time on different threads; call_once makes the second
// wait until libcurl is ready.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The result points into the caller's text, so that must outlive it. The casts matter because
// isspace is undefined for negative char values.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlHttpClient::Transfer*>(user);
  const size_t bytes = size * count;
  // Tested before appending, so the body never exceeds the limit: with a limit of 10 and 8 bytes
  // held, 2 more are accepted but 4 more abort the transfer.
  if (transfer->response.body.size() + bytes > transfer->request.maxBodyBytes) {
    transfer->overLimit = true;
    return 0;  // makes libcurl abort the transfer with a write error
  }
  transfer->response.body.append(data, bytes);
  return bytes;
}

// libcurl calls this once per header line and aborts unless the full byte count is returned, so
// lines that are skipped return it too. "Content-Type: text/html\r\n" is stored as "content-type"
// with "text/html"; a repeated name keeps its last value.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlHttpClient::Transfer*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) {
    // A new status line (after 100 Continue): only the last reply's headers count.
    transfer->response.headers.clear();
    return bytes;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  std::string name(Trim(line.substr(0, colon)));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!name.empty()) transfer->response.headers[name] = std::string(Trim(line.substr(colon + 1)));
  return bytes;
}

// Runs inside curl_multi_perform, so it just records the numbers and leaves the user's callback to
// Poll. A total of 0 means the size is not known; returning 0 lets the transfer go on.
int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<CurlHttpClient::Transfer*>(user);
  transfer->progress.total = dlTotal > 0 ? static_cast<std::uint64_t>(dlTotal) : 0;
  transfer->progress.downloaded = dlNow > 0 ? static_cast<std::uint64_t>(dlNow) : 0;
  return 0;
}

HttpError ErrorFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK: return HttpError::None;
    case CURLE_OPERATION_TIMEDOUT: return HttpError::TimedOut;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::CouldNotConnect;
    default: return HttpError::Transport;
  }
}

bool HasHttpScheme(std::string_view url) {
  auto startsWithNoCase = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  return startsWithNoCase("http://") || startsWithNoCase("https://");
}

}  // namespace

CurlHttpClient::CurlHttpClient() {
  GlobalInitOnce();
  multi_ = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() {
  auto* multi = static_cast<CURLM*>(multi_);
  // libcurl wants easy handles removed from the multi handle, then cleaned up, and the multi
  // handle cleaned up last. Callbacks of pending requests are not called.
  for (auto& [id, transfer] : transfers_) curl_multi_remove_handle(multi, transfer->easy);
  transfers_.clear();
  curl_multi_cleanup(multi);
}

// The failure is delivered by a later Poll, so the caller has the id before `done` runs. The
// stored wrapper carries its own response and ignores the one passed to it.
HttpRequestId CurlHttpClient::FailEarly(HttpCallback done, std::string why) {
  const HttpRequestId id = nextId_++;
  HttpResponse response;
  response.error = HttpError::Transport;
  response.errorText = std::move(why);
  refused_.emplace_back(id, [done = std::move(done), response = std::move(response)](HttpResponse&&) mutable {
    if (done) done(std::move(response));
  });
  return id;
}

HttpRequestId CurlHttpClient::Send(HttpRequest request, HttpCallback done) {
  if (!HasHttpScheme(request.url)) return FailEarly(std::move(done), "only http and https addresses are allowed");
  for (const auto& [name, value] : request.headers) {
    // A line break in a header would let a value add headers of its own.
    if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
      return FailEarly(std::move(done), "header names and values may not hold line breaks");
    }
  }

  auto transfer = std::make_unique<Transfer>();
  transfer->id = nextId_++;
  transfer->request = std::move(request);
  transfer->done = std::move(done);
  CURL* easy = curl_easy_init();
  transfer->easy = easy;
  Transfer* t = transfer.get();
  const HttpRequest& r = t->request;

  curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, r.timeoutMs);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t);
  // libcurl leaves the progress function uncalled unless this is turned off.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  // Poll reads this pointer back to get from a finished easy handle to its Transfer.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, t);

  if (r.method == HttpMethod::Post) {
    const std::string body = FormEncode(r.form);
    // The size must be set before COPYPOSTFIELDS, which uses it to know how much to copy; the copy
    // lets `body` go out of scope.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    t->headerList = curl_slist_append(t->headerList, "Content-Type: application/x-www-form-urlencoded");
    // Without this libcurl waits for a 100 Continue on larger bodies.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  for (const auto& [name, value] : r.headers) {
    // "Name;" is libcurl's way to send a header whose value is empty.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    t->headerList = curl_slist_append(t->headerList, line.c_str());
  }
  if (t->headerList) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);

  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    // The unused transfer is freed on return and its id is skipped: if it had 5, the caller gets 6
    // or later.
    return FailEarly(std::move(t->done), "the transfer could not be started");
  }
  const HttpRequestId id = t->id;
  transfers_.emplace(id, std::move(transfer));
  return id;
}

bool CurlHttpClient::Cancel(HttpRequestId id) {
  auto it = transfers_.find(id);
  if (it != transfers_.end()) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
    transfers_.erase(it);
    return true;
  }
  for (auto& t : delivering_) {
    // Poll is walking this list by index, so the entry stays in place and only its callbacks are
    // emptied.
    if (t->id == id && (t->done || t->request.onProgress)) {
      t->done = nullptr;
      t->request.onProgress = nullptr;
      return true;
    }
  }
  auto refused = std::find_if(refused_.begin(), refused_.end(), [&](const auto& entry) { return entry.first == id; });
  if (refused == refused_.end()) return false;
  refused_.erase(refused);
  return true;
}

void CurlHttpClient::WaitForActivity(int maxWaitMs) {
  // A queued refusal causes no socket activity, so waiting would only delay its delivery.
  if (!refused_.empty()) return;
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, maxWaitMs, nullptr);
}

void CurlHttpClient::Poll() {
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(multi, &running);

  // Take the finished transfers out first: the callbacks below may send or cancel requests.
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    // Read before the handle is removed, because removal invalidates `msg`.
    const CURLcode code = msg->data.result;
    curl_multi_remove_handle(multi, msg->easy_handle);
    auto it = transfers_.find(t->id);
    if (it == transfers_.end()) continue;
    HttpResponse& response = t->response;
    response.error = ErrorFromCurl(code);
    if (t->overLimit) response.error = HttpError::Transport;
    if (response.ok()) {
      long status = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
      response.status = static_cast<int>(status);
    } else {
      // A failed request shows no partial reply: status, body and headers are all reset.
      response.status = 0;
      response.errorText = t->overLimit ? "the reply is larger than allowed" : curl_easy_strerror(code);
      response.body.clear();
      response.headers.clear();
    }
    delivering_.push_back(std::move(it->second));
    transfers_.erase(it);
  }

  // Progress of the transfers still running, each reported once per change.
  std::vector<HttpRequestId> moved;
  for (auto& [id, t] : transfers_) {
    if (t->request.onProgress && (t->progress.downloaded != t->reported.downloaded || t->progress.total != t->reported.total)) {
      moved.push_back(id);
    }
  }
  for (HttpRequestId id : moved) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;  // cancelled by an earlier progress callback
    Transfer& t = *it->second;
    t.reported = t.progress;
    // Copies: the callback may cancel, and so free, this transfer.
    const HttpProgress progress = t.progress;
    auto onProgress = t.request.onProgress;
    onProgress(progress);
  }

  // By index: a callback may send requests, but only a later Poll appends to this list.
  for (size_t i = 0; i < delivering_.size(); ++i) {
    Transfer& t = *delivering_[i];
    // Reports the last progress before `done`, since a transfer that finished in this Poll was no
    // longer in the loop above.
    if (t.request.onProgress && (t.progress.downloaded != t.reported.downloaded || t.progress.total != t.reported.total)) {
      auto onProgress = std::move(t.request.onProgress);
      t.request.onProgress = nullptr;
      onProgress(t.progress);
    }
    HttpCallback done = std::move(t.done);
    t.done = nullptr;
    if (done) done(std::move(t.response));
  }
  delivering_.clear();

  // Works from a snapshot of ids, so a request refused by one of these callbacks waits for the
  // next Poll instead of prolonging this loop.
  std::vector<HttpRequestId> refused;
  for (const auto& entry : refused_) refused.push_back(entry.first);
  for (HttpRequestId id : refused) {
    auto it = std::find_if(refused_.begin(), refused_.end(), [&](const auto& entry) { return entry.first == id; });
    if (it == refused_.end()) continue;  // cancelled by an earlier callback
    // Taken out and erased before the call, as the callback may itself change `refused_` and
    // invalidate the iterator.
    HttpCallback done = std::move(it->second);
    refused_.erase(it);
    done(HttpResponse{});
  }
}

}  // namespace tl
