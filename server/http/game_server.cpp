#include "server/http/game_server.hpp"

#include "server/security/crypto.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tls {
namespace {

constexpr std::size_t kMaxBodyBytes = 64 * 1024;
constexpr std::size_t kMaxDeviceId = 128;
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMaxAid = 64;
constexpr std::size_t kTokenHexLength = 64;  // 256-bit tokens
constexpr int kKeepAliveRequests = 1000;
constexpr time_t kSocketTimeoutSeconds = 20;
constexpr int64_t kMaxAppVersion = 1000000000;

bool IsDeviceId(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
  });
}

bool IsHexToken(const std::string& s) {
  return s.size() == kTokenHexLength &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

const char* kBusy = "The server is busy. Please try again.";
const char* kRefusedToken = "Your session has ended. Please log in again.";

}  // namespace

GameServer::GameServer(GameServerOptions options, Store& store, const Rules& rules, Mailer& mailer,
                       const Clock& clock)
    : options(std::move(options)), store(store), rules(rules), mailer(mailer), clock(clock),
      content(this->options.contentDir) {
  AddAccountRoutes(routes);
  AddRunRoutes(routes);
  AddCharacterRoutes(routes);
  AddStoreRoutes(routes);
  AddMissionRoutes(routes);
  AddRankingRoutes(routes);
  AddReferralRoutes(routes);
  AddConfigRoutes(routes);
  context = std::make_unique<ServerContext>(ServerContext{rules, mailer, clock, this->options.publicBaseUrl});

  if (!this->options.tlsCert.empty() || !this->options.tlsKey.empty()) {
    http = std::make_unique<httplib::SSLServer>(this->options.tlsCert.c_str(), this->options.tlsKey.c_str());
  } else {
    http = std::make_unique<httplib::Server>();
  }
  // Without it loopback requests wait on Nagle and delayed ACKs (~500 requests/s).
  http->set_tcp_nodelay(true);
  const int threads = std::max(2, this->options.threads);
  http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http->set_keep_alive_max_count(kKeepAliveRequests);
  http->set_payload_max_length(kMaxBodyBytes);
  http->set_read_timeout(kSocketTimeoutSeconds, 0);
  http->set_write_timeout(kSocketTimeoutSeconds, 0);

  http->Post(R"(/([a-z_]+(?:/[a-z_]+)?))",
             [this](const httplib::Request& req, httplib::Response& res) { OnPost(req, res); });
  http->Get(R"(/content/(.+))", [this](const httplib::Request& req, httplib::Response& res) { OnContent(req, res); });
  if (this->options.benchRoutes) {
    http->Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  }
  http->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "POST" && res.body.empty()) {
      res.set_content(ToBody(Failed("Unknown request")), "application/json");
    }
  });
}

GameServer::~GameServer() { Stop(); }

bool GameServer::Valid() const { return http->is_valid(); }

int GameServer::Bind(const std::string& host, int port) {
  const int bound = port == 0 ? http->bind_to_any_port(host) : (http->bind_to_port(host, port) ? port : -1);
  if (bound > 0 && options.publicBaseUrl.empty()) {
    const bool secure = !options.tlsCert.empty();
    context->publicBaseUrl = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(bound) + "/";
  } else if (!context->publicBaseUrl.empty() && context->publicBaseUrl.back() != '/') {
    context->publicBaseUrl += '/';
  }
  return bound;
}

bool GameServer::Serve() { return http->listen_after_bind(); }

void GameServer::Stop() {
  if (http) http->stop();
}

void GameServer::AddAppConfig(Reply& reply, bool forceUpdate) const {
  Reply config = Reply::object();
  config["ForceUpdate"] = forceUpdate ? "Y" : "N";
  config["UpdateAppURL"] = rules.updateUrl;
  config["Maintenance"] = rules.maintenance ? "Y" : "N";
  config["IsTimerRunInDays"] = rules.maintenanceInDays ? "Y" : "N";
  config["MaintenanceTime"] = rules.maintenanceTime;
  reply["app_config"] = config;
}

GameServer::Outcome GameServer::Handle(const std::string& endpoint, const Form& form, const std::string& token,
                                       const std::string& apiKey) {
  if (!ConstantTimeEquals(apiKey, options.apiKey)) return {200, Unauthorised("This app is not allowed here.")};
  const Route* route = routes.Find(endpoint);
  if (!route) return {404, Failed("Unknown request")};

  const auto deviceId = form.Text("device_id", kMaxDeviceId);
  const auto appVersion = form.Has("app_ver") ? form.Int("app_ver", 0, kMaxAppVersion) : std::optional<int64_t>(0);
  const auto platform = form.Has("platform") ? form.Int("platform", 0, 9) : std::optional<int64_t>(0);
  const auto emailId = form.OptionalText("email_id", kMaxEmail);
  const auto aid = form.OptionalText("aid", kMaxAid);
  if (!deviceId || !IsDeviceId(*deviceId) || !appVersion || !platform || !emailId || !aid) {
    return {200, Failed("Invalid request")};
  }
  if (rules.maintenance) {
    Reply r = Refused(rules.maintenanceMsg);
    AddAppConfig(r, false);
    return {200, r};
  }
  if (*appVersion < rules.minAppVersion) {
    Reply r = Refused(rules.forceUpdateMsg);
    AddAppConfig(r, true);
    return {200, r};
  }

  const bool needsToken = route->access != Access::Open;
  if (needsToken && !IsHexToken(token)) return {200, Unauthorised(kRefusedToken)};

  Reply reply;
  std::vector<std::function<bool()>> afterCommit;
  Reply afterCommitFailure;
  std::vector<std::pair<std::string, std::function<Reply()>>> replyAfterCommit;
  // Hashed before the transaction: nothing that needs no data runs inside it.
  const std::string tokenHash = needsToken ? Sha256Hex(token) : std::string();
  const TxMode mode = route->write ? TxMode::Write : (needsToken || route->readsData) ? TxMode::Read : TxMode::NoData;
  const StoreError error = store.Run(mode, [&](Tx& tx) {
    Call call{form, tx, *context};
    call.now = clock.Now();
    call.deviceId = *deviceId;
    if (needsToken) {
      call.tokenHash = tokenHash;
      auto session = tx.LiveSession(call.tokenHash, call.now);
      const TokenKind wanted = route->access == Access::Session ? TokenKind::Session : TokenKind::TakeoverGrant;
      if (!session || session->kind != wanted || session->deviceId != *deviceId) {
        reply = Unauthorised(kRefusedToken);
        return;
      }
      // Lock before reading, so a writer sees the balances no other request is changing.
      if (route->write) tx.LockAccount(session->accountId);
      auto account = tx.AccountById(session->accountId);
      if (!account) {
        reply = Unauthorised(kRefusedToken);
        return;
      }
      // The form's account fields must agree with the token; they never choose the account.
      const bool aidMismatch = !aid->empty() && *aid != account->aid;
      const bool emailMismatch = !account->guest && !Trim(*emailId).empty() &&
                                 Lower(Trim(*emailId)) != account->email;
      if (aidMismatch || emailMismatch) {
        reply = Unauthorised(kRefusedToken);
        return;
      }
      call.session = *session;
      call.account = *account;
    }
    reply = route->handler(call);
    afterCommit = std::move(call.afterCommit);
    afterCommitFailure = std::move(call.afterCommitFailure);
    replyAfterCommit = std::move(call.replyAfterCommit);
  });
  if (error != StoreError::None) return {200, Failed(kBusy)};
  bool stepsDone = true;
  for (const auto& step : afterCommit) {
    if (!step()) {
      reply = afterCommitFailure;
      stepsDone = false;
      break;
    }
  }
  if (stepsDone) {
    for (const auto& [key, build] : replyAfterCommit) reply[key] = build();
  }
  if (reply.value("status", "") == "S") {
    AddAppConfig(reply, false);
    if (needsToken) reply["user_settings"] = {{"no_ads", rules.noAds}};
  }
  return {200, reply};
}

void GameServer::OnPost(const httplib::Request& req, httplib::Response& res) {
  const std::string endpoint = req.matches.size() > 1 ? req.matches[1].str() : std::string();
  const std::string type = req.get_header_value("Content-Type");
  Outcome outcome;
  const auto form = Form::FromPairs(req.params);
  if (!form || (!req.body.empty() && type.rfind("application/x-www-form-urlencoded", 0) != 0)) {
    outcome = {200, Failed("Invalid request")};
  } else {
    outcome = Handle(endpoint, *form, req.get_header_value("Authorization"), req.get_header_value("x-api-key"));
  }
  res.status = outcome.httpStatus;
  res.set_header("Cache-Control", "no-store");
  res.set_content(ToBody(outcome.reply), "application/json");
}

void GameServer::OnContent(const httplib::Request& req, httplib::Response& res) {
  const auto file = content.Read(req.matches[1].str());
  if (!file) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  res.set_content(file->bytes, file->contentType);
}

}  // namespace tls
