// tidelark-server: the game server. See server/README.md.
#include "server/http/game_server.hpp"
#include "server/mail/outbox_mailer.hpp"
#include "server/mail/smtp_mailer.hpp"
#include "server/server_config.hpp"
#include "server/store/postgres/postgres_store.hpp"
#include "server/store/sqlite/sqlite_store.hpp"

#include <CLI/CLI.hpp>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// What the signal handler stops. It is set only around Serve, so at other times the handler finds
// null and does nothing.
tls::GameServer* running = nullptr;

// Does no more than call Stop, which may run in a signal handler; the rest of the shutdown happens
// in main once Serve returns.
void OnSignal(int) {
  if (running) running->Stop();
}

// Returns the exit status as well, so that main can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tidelark-server: %s\n", message.c_str());
  return 1;
}

// Each open connection holds a descriptor; the soft limit (often 1,024) would cap them early.
void RaiseOpenFileLimit() {
  rlimit limit{};
  // A process may raise its soft limit up to the hard one without privileges. If either call
  // fails, the server simply runs with the limit it has.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

// Settles the configuration first, then opens the store and mailer, and binds the port last, so a
// bad setting ends the program before it accepts a connection. Exit status is 0 after a normal
// stop, --help or --version, 1 when starting or serving fails, and 2 for a bad command line.
int main(int argc, char** argv) {
  CLI::App app{"Tidelark game server: the game's endpoints and its content over HTTP(S).\n"
               "Flags override the config file; unset flags take the config's values."};
  std::string configPath = TLS_DEFAULT_CONFIG;
  // Empty means the flag was not given, so passing an empty value also leaves the config's value
  // in force.
  std::string listen, dataDir, database, apiKey, rulesPath, contentDir;
  bool benchRoutes = false;
  // Used only for the default values shown in the help text.
  const tls::ServerConfig defaults;
  app.set_version_flag("--version", std::string("tidelark-server ") + TLS_VERSION);
  app.add_option("--config", configPath, "config file (JSON)")->default_str(configPath);
  app.add_option("--listen", listen, "HOST:PORT to listen on (port 0 picks one)")
      ->default_str(defaults.listen)
      ->check([](const std::string& value) {
        // CLI11 takes an empty string as a pass and other text as the error to report.
        return tls::SplitListen(value) ? std::string() : "wants HOST:PORT with a port of 0 to 65535, got " + value;
      });
  app.add_option("--data-dir", dataDir, "folder of the SQLite database and the mail outbox")
      ->default_str(defaults.dataDir + " (next to the config file)");
  app.add_option("--database", database, "PostgreSQL connection string (instead of SQLite)")
      ->default_str("none: SQLite in the data folder");
  app.add_option("--api-key", apiKey, "the key the game sends as x-api-key")->default_str("the config's api_key");
  app.add_option("--rules", rulesPath, "rules file (JSON)")->default_str("the config's rules (dev: rules.json beside it)");
  app.add_option("--content", contentDir, "folder served under /content/")->default_str("the config's content (dev: none)");
  app.add_flag("--bench-routes", benchRoutes, "also serve GET /hello, for load measurements");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help and --version arrive here. Success derives from ParseError, so this handler must come
    // first or both would end as usage errors.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "tidelark-server: %s (see --help)\n", e.what());
    return 2;
  }

  std::string error;
  // The file has to load even when flags supply the settings, because they are laid over its
  // values afterwards.
  auto config = tls::LoadServerConfig(configPath, error);
  if (!config) return Fail(error);
  if (!listen.empty()) config->listen = listen;
  if (!dataDir.empty()) config->dataDir = dataDir;
  if (!database.empty()) config->database = database;
  if (!apiKey.empty()) config->apiKey = apiKey;
  if (!rulesPath.empty()) config->rules = rulesPath;
  if (!contentDir.empty()) config->content = contentDir;
  // Tested after the merge, so a key from either source will do.
  if (config->apiKey.empty()) return Fail("no API key: set api_key in the config or pass --api-key");
  // The check on --listen covers only the flag; a value from the config file is first tested here.
  const auto address = tls::SplitListen(config->listen);
  if (!address) return Fail("listen wants HOST:PORT, got " + config->listen);

  auto rules = tls::LoadRules(config->rules, error);
  if (!rules) return Fail(error);

  std::error_code ec;
  // Needed with PostgreSQL too, as the outbox lives in this folder. A folder that already exists
  // is not an error.
  std::filesystem::create_directories(config->dataDir, ec);
  if (ec) return Fail("cannot create " + config->dataDir + ": " + ec.message());
  const std::string sqlitePath = (std::filesystem::path(config->dataDir) / "tidelark.db").string();
  std::unique_ptr<tls::Store> store = config->database.empty() ? tls::OpenSqliteStore(sqlitePath, error)
                                                               : tls::OpenPostgresStore(config->database, error);
  if (!store) {
    const std::string which = config->database.empty() ? "the SQLite file " + sqlitePath
                                                       : "the PostgreSQL database " + tls::WithoutPassword(config->database);
    return Fail("cannot open " + which + ": " + error);
  }

  std::unique_ptr<tls::Mailer> mailer;
  if (config->mailer == "smtp") {
    // The config names the environment variable, not the password itself. An unset variable gives
    // null, which must become an empty string before it reaches a std::string.
    const char* password = std::getenv(config->smtpPasswordEnv.c_str());
    mailer = std::make_unique<tls::SmtpMailer>(
        tls::SmtpSettings{config->smtpUrl, config->smtpUser, password ? password : "", config->smtpFrom});
  } else if (config->mailer == "outbox") {
    mailer = std::make_unique<tls::OutboxMailer>(std::filesystem::path(config->dataDir) / "outbox");
  } else {
    return Fail("mailer must be \"outbox\" or \"smtp\"");
  }

  // Done before Bind, so the higher limit holds from the first connection.
  RaiseOpenFileLimit();
  tls::SystemClock clock;
  tls::GameServerOptions options;
  options.apiKey = config->apiKey;
  options.contentDir = config->content;
  options.publicBaseUrl = config->publicBaseUrl;
  options.tlsCert = config->tlsCert;
  options.tlsKey = config->tlsKey;
  options.threads = config->threads;
  options.connectionsPerAddress = config->connectionsPerAddress;
  options.benchRoutes = benchRoutes;
  // The server keeps references to the store, rules, mailer and clock. They are declared before it
  // and so destroyed after it; keep that order.
  tls::GameServer server(options, *store, *rules, *mailer, clock);
  if (!server.Valid()) return Fail("cannot read the TLS certificate " + config->tlsCert + " or key " + config->tlsKey);
  const int port = server.Bind(address->first, address->second);
  if (port < 0) return Fail(server.BindError());
  // Scripts and tests wait for this line, on either stream.
  std::printf("listening on %s:%d\n", address->first.c_str(), port);
  // Output to a pipe is buffered in blocks, so without the flush a waiting script would not see
  // the line while Serve runs.
  std::fflush(stdout);
  std::fprintf(stderr, "tidelark-server: listening on %s:%d; store %s, rules %s\n", address->first.c_str(), port,
               store->Describe().c_str(), config->rules.c_str());

  // Set before the handlers are installed, so a signal caught just before Serve starts still
  // reaches Stop.
  running = &server;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const bool ok = server.Serve();
  // Cleared while the server still exists, so that a late signal cannot reach a destroyed object.
  running = nullptr;
  return ok ? 0 : 1;
}
