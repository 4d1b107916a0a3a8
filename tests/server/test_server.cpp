/*
 * Runs a real game server inside the test process and gives tests the helpers to talk to it over
 * HTTP. TestServer keeps its store, outbox and content in one temporary folder and serves on a
 * second thread until it is destroyed. Post adds the common form fields and hands over to PostRaw;
 * Call puts a player's session on top, and the player helpers log in through both. Registration
 * goes through the outbox files, from which LastCode reads the mailed code.
 */
#include "tests/server/test_server.hpp"

#include "server/security/crypto.hpp"
#include "server/store/postgres/postgres_connection.hpp"
#include "server/store/sqlite/sqlite_store.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace tls::test {

TempDir::TempDir() {
  path = std::filesystem::temp_directory_path() / ("tls-test-" + RandomHex(8));
  std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure instead of throwing, which matters in a destructor; a
  // folder that cannot be removed is simply left behind.
  std::filesystem::remove_all(path, ec);
}

Rules TestRules(const std::function<void(json&)>& edit) {
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/server/config/rules.json");
  std::stringstream text;
  text << in.rdbuf();
  json j = json::parse(text.str());
  // The edit works on the JSON, so changed rules still pass through ParseRules like the file
  // itself.
  if (edit) edit(j);
  std::string error;
  auto rules = ParseRules(j.dump(), error);
  // ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse marks the
  // test as failed and carries on with default Rules.
  EXPECT_TRUE(rules) << error;
  return rules ? *rules : Rules{};
}

std::unique_ptr<PostgresDatabase> PostgresDatabase::Create(std::string& error) {
  const char* base = std::getenv("TL_TEST_PG_URL");
  if (!base || !*base) {
    error = "TL_TEST_PG_URL is not set";
    return nullptr;
  }
  // From here an early return destroys db, and its destructor tries the drop; IF EXISTS lets that
  // pass when nothing was created.
  auto db = std::unique_ptr<PostgresDatabase>(new PostgresDatabase());
  db->adminUrl = base;
  // The name goes into the SQL unquoted, so it must stay a plain lower-case identifier: PostgreSQL
  // folds unquoted names, while the URL keeps them as written.
  db->name = "tls_test_" + RandomHex(6);
  auto admin = PostgresConnection::Open(db->adminUrl, error);
  if (!admin) return nullptr;
  if (admin->Exec("CREATE DATABASE " + db->name).status != SqlStatus::Ok) {
    error = "cannot create the test database";
    return nullptr;
  }
  // Swaps the database part of the URL: one ending in /postgres then ends in /tls_test_ and the
  // random suffix. The last slash must be the one before the database name.
  const auto slash = db->adminUrl.rfind('/');
  db->url = db->adminUrl.substr(0, slash + 1) + db->name;
  return db;
}

PostgresDatabase::~PostgresDatabase() {
  std::string error;
  if (auto admin = PostgresConnection::Open(adminUrl, error)) {
    // FORCE ends sessions still open on the database, which would otherwise make the drop fail.
    admin->Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
  }
}

TestServer::TestServer(Rules r, bool benchRoutes) : rules(std::move(r)) {
  std::string error;
  store = OpenSqliteStore((dir.Path() / "tidelark.db").string(), error);
  EXPECT_TRUE(store) << error;
  mailer = std::make_unique<OutboxMailer>(dir.Path() / "outbox");
  GameServerOptions options;
  options.apiKey = kApiKey;
  options.contentDir = (dir.Path() / "content").string();
  options.threads = 8;
  options.benchRoutes = benchRoutes;
  std::filesystem::create_directories(dir.Path() / "content");
  server = std::make_unique<GameServer>(options, *store, rules, *mailer, clock);
  // Port 0 lets the system choose. Binding happens before the thread starts, so the port is known
  // by the time the constructor returns.
  port = server->Bind("127.0.0.1", 0);
  EXPECT_GT(port, 0);
  thread = std::thread([this] { server->Serve(); });
}

TestServer::~TestServer() {
  // Stop has to come before join, since the thread ends only when Serve returns. Members then go
  // in reverse order: server, mailer and store before the folder that holds their files.
  server->Stop();
  if (thread.joinable()) thread.join();
}

std::pair<int, std::string> TestServer::PostRaw(const std::string& path, const std::string& body,
                                                const std::string& token, const std::string& apiKey) {
  httplib::Client client("127.0.0.1", port);
  httplib::Headers headers{{"x-api-key", apiKey}};
  if (!token.empty()) headers.emplace("Authorization", token);
  auto res = client.Post(path.c_str(), headers, body, "application/x-www-form-urlencoded");
  if (!res) return {-1, ""};
  return {res->status, res->body};
}

json TestServer::Post(const std::string& endpoint, Fields fields, const std::string& device,
                      const std::string& token, const std::string& apiKey) {
  // emplace keeps an existing entry, so a test that passes its own "platform" overrides the
  // default.
  fields.emplace("app_ver", "1");
  fields.emplace("device_id", device);
  fields.emplace("platform", "1");
  httplib::Params params(fields.begin(), fields.end());
  const auto [status, body] = PostRaw("/" + endpoint, httplib::detail::params_to_query_str(params), token, apiKey);
  json reply = json::parse(body, nullptr, false);
  // Parsing does not throw here. A reply that is not a 200 with a JSON object comes back wrapped,
  // so an unreachable server gives http_status -1 and an empty body.
  if (status != 200 || !reply.is_object()) return json{{"http_status", status}, {"body", body}};
  return reply;
}

std::pair<int, std::string> TestServer::Get(const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  auto res = client.Get(path.c_str());
  if (!res) return {-1, ""};
  return {res->status, res->body};
}

std::string TestServer::LastCode(const std::string& email) const {
  std::string code;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "outbox", ec)) {
    if (entry.path().extension() == ".eml") files.push_back(entry.path());
  }
  // Directory order is unspecified, and the last match wins below, so the outbox file names must
  // sort in sending order.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string mail = text.str();
    if (mail.find("To: " + email + "\r\n") == 0 && std::regex_search(mail, m, std::regex("code is ([0-9]+)"))) {
      code = m[1];
    }
  }
  return code;
}

std::size_t TestServer::OutboxCount() const {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "outbox", ec)) {
    n += entry.path().extension() == ".eml";
  }
  return n;
}

Player NewGuest(TestServer& server, const std::string& device, const std::string& nickname) {
  const json guest = server.Post("play_as_guest", {}, device);
  Player p{device, guest.value("token", ""), guest.value("aid", "")};
  EXPECT_FALSE(p.token.empty()) << guest.dump();
  if (!nickname.empty()) {
    EXPECT_EQ(Call(server, p, "update_referralandnickname", {{"nickname", nickname}, {"age", "20"}})["response_code"],
              1);
  }
  return p;
}

Player NewRegistered(TestServer& server, const std::string& device, const std::string& email,
                     const std::string& nickname) {
  const json sent = server.Post("register_user", {{"email_id", email}, {"t_c", "true"}}, device);
  EXPECT_EQ(sent["response_code"], 1) << sent.dump();
  // The code is read only after register_user has answered, so its mail must be in the outbox by
  // then.
  const json done = server.Post("validate_otp", {{"email_id", email}, {"otp", server.LastCode(email)}}, device);
  EXPECT_EQ(done["response_code"], 1) << done.dump();
  Player p{device, done.value("token", ""), done.value("aid", "")};
  if (!nickname.empty()) {
    EXPECT_EQ(Call(server, p, "update_referralandnickname", {{"nickname", nickname}, {"age", "30"}})["response_code"],
              1);
  }
  return p;
}

json Call(TestServer& server, const Player& player, const std::string& endpoint, Fields fields) {
  // A test may pass its own "aid" to act under another id while keeping this player's token.
  fields.emplace("aid", player.aid);
  fields.emplace("email_id", "");
  return server.Post(endpoint, std::move(fields), player.device, player.token);
}

}  // namespace tls::test
