#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tl {

enum class HttpMethod { Get, Post };

/// Why a request produced no HTTP reply. An HTTP reply of any status (404, 500...) is not an error
/// here: it arrives with HttpError::None and its status, and the caller judges it.
enum class HttpError {
  None = 0,
  TimedOut,        ///< The request's time-out passed before the reply was complete.
  CouldNotConnect, ///< No connection: refused, unreachable, or the host name did not resolve.
  Transport,       ///< Any other failure: reset connection, bad URL, body over the limit, TLS...
};

/// Ordered name/value pairs: form fields or request headers, sent in this order.
using HttpFields = std::vector<std::pair<std::string, std::string>>;

/// Bytes of a download so far. `total` is 0 while the size is unknown (no Content-Length yet).
struct HttpProgress {
  std::uint64_t total = 0;
  std::uint64_t downloaded = 0;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  /// An http or https address; other schemes are refused with HttpError::Transport.
  std::string url;
  /// POST only: sent as an application/x-www-form-urlencoded body, each name and value escaped.
  HttpFields form;
  HttpFields headers;
  /// Whole-request time-out (ms): connecting, sending and receiving together. 0 means none.
  long timeoutMs = 10000;
  /// Largest body accepted (bytes); a longer one fails with HttpError::Transport.
  std::uint64_t maxBodyBytes = 64ull << 20;
  /// Called on the polling thread when more of the reply has arrived; may be empty.
  std::function<void(const HttpProgress&)> onProgress;
};

struct HttpResponse {
  HttpError error = HttpError::None;
  /// The HTTP status; 0 when there was no reply (error set).
  int status = 0;
  /// Reply headers by lower-case name; a repeated header keeps its last value.
  std::map<std::string, std::string> headers;
  std::string body;
  /// A short description of the transport error, empty on success.
  std::string errorText;

  bool ok() const { return error == HttpError::None; }
};

using HttpCallback = std::function<void(HttpResponse&&)>;

/// A request in flight; 0 is never used.
using HttpRequestId = std::uint64_t;

/// The engine's HTTP client. Requests run in the background of Poll: nothing runs on other threads,
/// and every callback (progress and completion) runs inside Poll on the thread that calls it, once a
/// frame from the main thread. Callbacks may send and cancel requests.
class HttpClient {
 public:
  virtual ~HttpClient();

  /// Starts a request; `done` runs exactly once from a later Poll, unless the request is cancelled.
  virtual HttpRequestId Send(HttpRequest request, HttpCallback done) = 0;
  /// Drops a request in flight: its callbacks never run. False when it is unknown or already done.
  virtual bool Cancel(HttpRequestId id) = 0;
  /// Advances the transfers and runs the callbacks of those that made progress or ended.
  virtual void Poll() = 0;
  /// Requests sent and not yet completed or cancelled.
  virtual std::size_t InFlight() const = 0;
};

/// A readable name for an error kind, for logs ("timed out", "could not connect"...).
const char* ToString(HttpError error);

}  // namespace tl
