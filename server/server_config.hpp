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
};

/// Reads a config file. Relative paths in it are taken from the file's folder.
std::optional<ServerConfig> LoadServerConfig(const std::string& path, std::string& error);

/// Splits "host:port"; nothing when the port is not 0..65535.
std::optional<std::pair<std::string, int>> SplitListen(const std::string& listen);

}  // namespace tls
