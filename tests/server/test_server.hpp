#pragma once

#include "server/clock.hpp"
#include "server/http/game_server.hpp"
#include "server/mail/outbox_mailer.hpp"
#include "server/rules/rules.hpp"
#include "server/store/store.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace tls::test {

using nlohmann::json;
using Fields = std::map<std::string, std::string>;

inline constexpr const char* kApiKey = "test-api-key";
inline constexpr int64_t kStartTime = 1718000000;  // a Monday afternoon, in the fifth tournament week

/// A folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path; }

 private:
  std::filesystem::path path;
};

/// The rules of the tree, optionally changed by `edit` before they are parsed.
Rules TestRules(const std::function<void(json&)>& edit = {});

/// A fresh PostgreSQL database on the test cluster (TL_TEST_PG_URL), dropped with the object.
class PostgresDatabase {
 public:
  static std::unique_ptr<PostgresDatabase> Create(std::string& error);
  ~PostgresDatabase();
  const std::string& Url() const { return url; }

 private:
  std::string adminUrl;
  std::string name;
  std::string url;
};

/// A real server on 127.0.0.1 with an ephemeral port, SQLite in a temporary folder, the outbox
/// mailer and a manual clock, serving on its own thread.
class TestServer {
 public:
  explicit TestServer(Rules rules = TestRules(), bool benchRoutes = false);
  ~TestServer();

  /// Posts a form to /<endpoint> as device `device`; the common fields are added unless given.
  json Post(const std::string& endpoint, Fields fields, const std::string& device = "device-1",
            const std::string& token = "", const std::string& apiKey = kApiKey);
  /// The raw HTTP status and body of a post.
  std::pair<int, std::string> PostRaw(const std::string& path, const std::string& body, const std::string& token,
                                      const std::string& apiKey = kApiKey);
  std::pair<int, std::string> Get(const std::string& path);

  /// The last one-time password mailed to `email`, read from the outbox; empty when none.
  std::string LastCode(const std::string& email) const;
  std::size_t OutboxCount() const;

  int Port() const { return port; }
  ManualClock& Clock() { return clock; }
  Store& GetStore() { return *store; }
  const Rules& GetRules() const { return rules; }
  const std::filesystem::path& DataDir() const { return dir.Path(); }

 private:
  TempDir dir;
  Rules rules;
  ManualClock clock{kStartTime};
  std::unique_ptr<Store> store;
  std::unique_ptr<OutboxMailer> mailer;
  std::unique_ptr<GameServer> server;
  std::thread thread;
  int port = -1;
};

/// A player on one device, logged in as a guest with a nickname.
struct Player {
  std::string device;
  std::string token;
  std::string aid;
};

Player NewGuest(TestServer& server, const std::string& device, const std::string& nickname = "Surfer One");
/// Registers `email` through the outbox and returns the logged-in player.
Player NewRegistered(TestServer& server, const std::string& device, const std::string& email,
                     const std::string& nickname = "Rider");

/// Posts as the player (session fields and token).
json Call(TestServer& server, const Player& player, const std::string& endpoint, Fields fields = {});

}  // namespace tls::test
