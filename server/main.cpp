// tidelark-server: the game server. See server/README.md.
#include "server/http/game_server.hpp"
#include "server/mail/outbox_mailer.hpp"
#include "server/mail/smtp_mailer.hpp"
#include "server/server_config.hpp"
#include "server/store/postgres/postgres_store.hpp"
#include "server/store/sqlite/sqlite_store.hpp"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

tls::GameServer* running = nullptr;

void OnSignal(int) {
  if (running) running->Stop();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "tidelark-server: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Tidelark game server"};
  std::string configPath = TLS_DEFAULT_CONFIG;
  std::string listen, dataDir, database, apiKey, rulesPath, contentDir;
  bool benchRoutes = false;
  app.add_option("--config", configPath, "config file (JSON)");
  app.add_option("--listen", listen, "HOST:PORT to listen on (port 0 picks one)");
  app.add_option("--data-dir", dataDir, "folder of the SQLite database and the mail outbox");
  app.add_option("--database", database, "PostgreSQL connection string (instead of SQLite)");
  app.add_option("--api-key", apiKey, "the key the game sends as x-api-key");
  app.add_option("--rules", rulesPath, "rules file (JSON)");
  app.add_option("--content", contentDir, "folder served under /content/");
  app.add_flag("--bench-routes", benchRoutes, "also serve GET /hello, for load measurements");
  CLI11_PARSE(app, argc, argv);

  std::string error;
  auto config = tls::LoadServerConfig(configPath, error);
  if (!config) return Fail(error);
  if (!listen.empty()) config->listen = listen;
  if (!dataDir.empty()) config->dataDir = dataDir;
  if (!database.empty()) config->database = database;
  if (!apiKey.empty()) config->apiKey = apiKey;
  if (!rulesPath.empty()) config->rules = rulesPath;
  if (!contentDir.empty()) config->content = contentDir;
  if (config->apiKey.empty()) return Fail("no API key: set api_key in the config or pass --api-key");
  const auto address = tls::SplitListen(config->listen);
  if (!address) return Fail("--listen wants HOST:PORT, got " + config->listen);

  auto rules = tls::LoadRules(config->rules, error);
  if (!rules) return Fail(error);

  std::error_code ec;
  std::filesystem::create_directories(config->dataDir, ec);
  if (ec) return Fail("cannot create " + config->dataDir + ": " + ec.message());
  std::unique_ptr<tls::Store> store =
      config->database.empty()
          ? tls::OpenSqliteStore((std::filesystem::path(config->dataDir) / "tidelark.db").string(), error)
          : tls::OpenPostgresStore(config->database, error);
  if (!store) return Fail("store: " + error);

  std::unique_ptr<tls::Mailer> mailer;
  if (config->mailer == "smtp") {
    const char* password = std::getenv(config->smtpPasswordEnv.c_str());
    mailer = std::make_unique<tls::SmtpMailer>(
        tls::SmtpSettings{config->smtpUrl, config->smtpUser, password ? password : "", config->smtpFrom});
  } else if (config->mailer == "outbox") {
    mailer = std::make_unique<tls::OutboxMailer>(std::filesystem::path(config->dataDir) / "outbox");
  } else {
    return Fail("mailer must be \"outbox\" or \"smtp\"");
  }

  tls::SystemClock clock;
  tls::GameServerOptions options;
  options.apiKey = config->apiKey;
  options.contentDir = config->content;
  options.publicBaseUrl = config->publicBaseUrl;
  options.tlsCert = config->tlsCert;
  options.tlsKey = config->tlsKey;
  options.threads = config->threads;
  options.benchRoutes = benchRoutes;
  tls::GameServer server(options, *store, *rules, *mailer, clock);
  if (!server.Valid()) return Fail("cannot load the TLS certificate or key");
  const int port = server.Bind(address->first, address->second);
  if (port < 0) return Fail(server.BindError());
  std::printf("listening on %s:%d\n", address->first.c_str(), port);
  std::fflush(stdout);
  std::fprintf(stderr, "tidelark-server: store %s, rules %s\n", store->Describe().c_str(), config->rules.c_str());

  running = &server;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const bool ok = server.Serve();
  running = nullptr;
  return ok ? 0 : 1;
}
