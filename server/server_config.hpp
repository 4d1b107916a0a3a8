#pragma once

#include <optional>
#include <string>

namespace tls {

/// Everything the server is started with: a config file, then command-line flags over it.
struct ServerConfig {
  std::string listen = "127.0.0.1:8700";
  std::string apiKey;
  std::string dataDir = "data";
  std::string database;  // a PostgreSQL connection string; empty: SQLite in the data folder
  std::string mailer = "outbox";
  std::string smtpUrl;
  std::string smtpUser;
  std::string smtpPasswordEnv = "TL_SMTP_PASSWORD";  // the password is read from this variable
  std::string smtpFrom;
  std::string rules;
  std::string content;
  std::string publicBaseUrl;
  std::string tlsCert;
  std::string tlsKey;
  int threads = 32;
  int connectionsPerAddress = 128;  // 0: no cap (behind a proxy every client shares its address)
};

/// Limits of the numbers a config may set.
inline constexpr int kMaxThreads = 1024;
inline constexpr int kMaxConnectionsPerAddress = 100000;

/// Reads a config file. Relative paths in it are taken from the file's folder.
std::optional<ServerConfig> LoadServerConfig(const std::string& path, std::string& error);

/// The connection string with any password taken out, fit to be shown in a message.
std::string WithoutPassword(const std::string& url);

/// Splits "host:port"; nothing when the port is not 0..65535.
std::optional<std::pair<std::string, int>> SplitListen(const std::string& listen);

}  // namespace tls
