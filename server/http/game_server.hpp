#pragma once

#include "server/clock.hpp"
#include "server/http/call.hpp"
#include "server/http/connection_deadlines.hpp"
#include "server/http/content_host.hpp"
#include "server/http/route_table.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

struct MHD_Daemon;
struct MHD_Connection;

namespace tls {

struct GameServerOptions {
  std::string apiKey;
  std::string contentDir;      // served under /content/; empty serves nothing
  std::string publicBaseUrl;   // how the game reaches us; empty: http://<bound address>/
  std::string tlsCert;         // PEM files; both empty serves plain HTTP
  std::string tlsKey;
  int threads = 32;            // request handling threads; connections are not tied to threads
  int connectionsPerAddress = 128;  // open connections one client address may hold; 0: no cap
  bool benchRoutes = false;    // mounts GET /hello for load measurements
};

/// The HTTP face of the game server: POST /<endpoint> with form fields answered in the common
/// envelope, GET /content/... streamed from the content folder. Built to hold under hostile
/// clients: event-driven connections, deadlines for headers and bodies, a per-address connection
/// cap and a body limit of our own.
class GameServer {
 public:
  /// Time a new connection has to deliver its request headers (TLS handshake included).
  static constexpr auto kHeaderTime = std::chrono::seconds(5);
  /// Time a request's body may take once its headers are in.
  static constexpr auto kBodyTime = std::chrono::seconds(15);
  /// Time a keep-alive connection may wait between requests.
  static constexpr auto kKeepAliveIdle = std::chrono::seconds(5);
  static constexpr std::size_t kMaxBodyBytes = 64 * 1024;
  static constexpr int kListenBacklog = 1024;

  GameServer(GameServerOptions options, Store& store, const Rules& rules, Mailer& mailer, const Clock& clock);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  /// Binds to host:port (port 0 picks a free one) and starts accepting. Returns the bound port, or
  /// -1 with the reason in BindError.
  int Bind(const std::string& host, int port);
  const std::string& BindError() const { return bindError; }
  /// Serves until Stop; call after Bind.
  bool Serve();
  /// Ends Serve. Safe to call from a signal handler, and before Serve has started.
  void Stop();
  /// False when TLS was asked for and the certificate or key file could not be read.
  bool Valid() const;

  struct Outcome {
    int httpStatus = 200;
    Reply reply;
  };
  /// Handles one endpoint call as the HTTP route does.
  Outcome Handle(const std::string& endpoint, const Form& form, const std::string& token, const std::string& apiKey,
                 const std::string& remoteAddress = "");

  struct Exchange;

 private:
  friend struct HttpCallbacks;

  /// Runs the readers a committed write request left for after its commit and adds their reply
  /// builders; false when the store failed.
  bool ReadAfterCommit(const Form& form, int64_t now, const Account& account,
                       const std::vector<std::pair<std::string, Call::LaterRead>>& readers,
                       std::vector<std::pair<std::string, std::function<Reply()>>>& builders);

  // Each returns false when the connection must be closed without a reply.
  bool OnHeaders(MHD_Connection* connection, const std::string& url, const std::string& method, Exchange& exchange);
  bool OnBody(MHD_Connection* connection, const std::string& url, Exchange& exchange);
  bool OnContent(MHD_Connection* connection, const std::string& path, Exchange& exchange);
  /// GET /l/<id>: the preview page of a short link.
  bool OnShortLink(MHD_Connection* connection, const std::string& id, Exchange& exchange);
  bool Respond(MHD_Connection* connection, Exchange& exchange, int status, const std::string& body,
               const char* contentType);
  void LogAccess(const Exchange& exchange, const char* ending) const;
  void AddAppConfig(Reply& reply, bool forceUpdate) const;

  GameServerOptions options;
  Store& store;
  const Rules& rules;
  Mailer& mailer;
  const Clock& clock;
  ContentHost content;
  RouteTable routes;
  std::unique_ptr<ServerContext> context;
  // What every "S" reply carries and only the rules decide, serialised once: app_config without
  // and with the forced update, and user_settings.
  Reply appConfig[2];
  Reply userSettings;
  std::string tlsCertPem;
  std::string tlsKeyPem;
  ConnectionDeadlines deadlines;
  bool tlsValid = true;
  std::atomic<bool> starting{false};  // the library's own log lines are shown only while starting
  MHD_Daemon* daemon = nullptr;
  std::string bindError;
  int wakeRead = -1;   // Stop writes a byte to wake Serve
  int wakeWrite = -1;
};

}  // namespace tls
