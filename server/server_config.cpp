#include "server/server_config.hpp"

#include "server/http/form.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tls {
namespace {

std::string Resolve(const std::filesystem::path& base, const std::string& path) {
  if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
  return (base / path).lexically_normal().string();
}

}  // namespace

std::optional<ServerConfig> LoadServerConfig(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_object()) {
    error = path + " is not a JSON object";
    return std::nullopt;
  }
  const std::filesystem::path base = std::filesystem::path(path).parent_path();
  ServerConfig c;
  try {
    c.listen = j.value("listen", c.listen);
    c.apiKey = j.value("api_key", c.apiKey);
    c.dataDir = Resolve(base, j.value("data_dir", c.dataDir));
    c.database = j.value("database", c.database);
    c.mailer = j.value("mailer", c.mailer);
    const nlohmann::json smtp = j.value("smtp", nlohmann::json::object());
    c.smtpUrl = smtp.value("url", c.smtpUrl);
    c.smtpUser = smtp.value("user", c.smtpUser);
    c.smtpPasswordEnv = smtp.value("password_env", c.smtpPasswordEnv);
    c.smtpFrom = smtp.value("from", c.smtpFrom);
    c.rules = Resolve(base, j.value("rules", c.rules));
    c.content = Resolve(base, j.value("content", c.content));
    c.publicBaseUrl = j.value("public_base_url", c.publicBaseUrl);
    c.tlsCert = Resolve(base, j.value("tls_cert", c.tlsCert));
    c.tlsKey = Resolve(base, j.value("tls_key", c.tlsKey));
    c.threads = j.value("threads", c.threads);
    c.connectionsPerAddress = j.value("connections_per_address", c.connectionsPerAddress);
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
    return std::nullopt;
  }
  if (c.threads < 1 || c.threads > kMaxThreads) {
    error = path + ": threads must be 1 to " + std::to_string(kMaxThreads) + ", got " + std::to_string(c.threads);
    return std::nullopt;
  }
  if (c.connectionsPerAddress < 0 || c.connectionsPerAddress > kMaxConnectionsPerAddress) {
    error = path + ": connections_per_address must be 0 to " + std::to_string(kMaxConnectionsPerAddress) + ", got " +
            std::to_string(c.connectionsPerAddress);
    return std::nullopt;
  }
  return c;
}

std::string WithoutPassword(const std::string& url) {
  // postgresql://user:secret@host/db -> postgresql://user@host/db
  const auto scheme = url.find("://");
  const auto at = url.find('@', scheme == std::string::npos ? 0 : scheme + 3);
  std::string shown = url;
  if (scheme != std::string::npos && at != std::string::npos) {
    const auto colon = url.find(':', scheme + 3);
    if (colon != std::string::npos && colon < at) shown = url.substr(0, colon) + url.substr(at);
  }
  // key=value form: password=... anywhere
  const auto key = shown.find("password=");
  if (key != std::string::npos) {
    const auto end = shown.find_first_of(" &", key);
    shown = shown.substr(0, key) + "password=***" + (end == std::string::npos ? "" : shown.substr(end));
  }
  return shown;
}

std::optional<std::pair<std::string, int>> SplitListen(const std::string& listen) {
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  const auto port = ParseInt(listen.substr(colon + 1));
  if (!port || *port < 0 || *port > 65535) return std::nullopt;
  return std::make_pair(listen.substr(0, colon), static_cast<int>(*port));
}

}  // namespace tls
