#pragma once

#include "server/clock.hpp"
#include "server/http/call.hpp"
#include "server/http/content_host.hpp"
#include "server/http/route_table.hpp"

#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tls {

struct GameServerOptions {
  std::string apiKey;
  std::string contentDir;      // served under /content/; empty serves nothing
  std::string publicBaseUrl;   // how the game reaches us; empty: http://<bound address>/
  std::string tlsCert;         // PEM files; both empty serves plain HTTP
  std::string tlsKey;
  int threads = 32;
  bool benchRoutes = false;    // mounts GET /hello for load measurements
};

/// The HTTP face of the game server: POST /<endpoint> with form fields answered in the common
/// envelope, GET /content/... from the content folder.
class GameServer {
 public:
  GameServer(GameServerOptions options, Store& store, const Rules& rules, Mailer& mailer, const Clock& clock);
  ~GameServer();

  /// Binds to host:port (port 0 picks a free one). Returns the bound port, or -1.
  int Bind(const std::string& host, int port);
  /// Serves until Stop; call after Bind.
  bool Serve();
  void Stop();
  /// False when TLS was asked for and the certificate could not be loaded.
  bool Valid() const;

  struct Outcome {
    int httpStatus = 200;
    Reply reply;
  };
  /// Handles one endpoint call as the HTTP route does.
  Outcome Handle(const std::string& endpoint, const Form& form, const std::string& token, const std::string& apiKey,
                 const std::string& remoteAddress = "");

 private:
  void OnPost(const httplib::Request& req, httplib::Response& res);
  void OnContent(const httplib::Request& req, httplib::Response& res);
  void AddAppConfig(Reply& reply, bool forceUpdate) const;

  GameServerOptions options;
  Store& store;
  const Rules& rules;
  Mailer& mailer;
  const Clock& clock;
  ContentHost content;
  RouteTable routes;
  std::unique_ptr<ServerContext> context;
  std::unique_ptr<httplib::Server> http;
};

}  // namespace tls
