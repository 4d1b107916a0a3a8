/*
 * Serves the game over HTTP or HTTPS on libmicrohttpd's worker threads. Bind opens the socket and
 * starts the daemon, Serve then blocks while it reaps connections past their deadline, and Stop
 * wakes it through a pipe. The library calls Access several times for each request: OnHeaders
 * refuses early, the body gathers in an Exchange, and OnBody picks content, a short link or
 * Handle, which runs an endpoint inside a store transaction. Respond queues the reply, and
 * Completed logs and frees the Exchange. Parts of replies that depend only on the rules are
 * serialised once, in the constructor.
 */
#include "server/http/game_server.hpp"

#include "server/routes/links.hpp"
#include "server/security/crypto.hpp"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace tls {
namespace {

constexpr std::size_t kMaxDeviceId = 128;
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMaxAid = 64;
constexpr std::size_t kTokenHexLength = 64;  // 256-bit tokens
constexpr int64_t kMaxAppVersion = 1000000000;
// An upper bound: Bind lowers it when the process may not open that many descriptors.
constexpr unsigned kMaxConnections = 10000;
constexpr unsigned kReservedDescriptors = 64;  // for the store, files being served and logs
constexpr unsigned kStallSeconds = 30;         // a transfer that moves no byte for this long is dropped
// Serve looks for expired deadlines once per interval, so a connection can outlive its deadline by
// about this long.
constexpr int kReapIntervalMs = 250;
constexpr std::size_t kMaxLoggedTarget = 120;

using SteadyClock = ConnectionDeadlines::Clock;
// Compares later than any clock reading; set while a request is being answered.
constexpr auto kNoDeadline = SteadyClock::time_point::max();

// The cast matters: isalnum is undefined for the negative values a plain char can hold.
bool IsDeviceId(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
  });
}

// Upper case is refused: the token is hashed as text, so "AB" and "ab" would be different tokens.
bool IsHexToken(const std::string& s) {
  return s.size() == kTokenHexLength &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "/name" or "/name/name" in lower case and underscores: the shape of every endpoint.
bool IsEndpointPath(const std::string& url) {
  // The leading slash is not counted, since the loop starts after it. "/a/b" has one inner slash
  // and passes; "/a/b/c" has two, and "/a/" ends on an empty segment, so both are refused.
  if (url.size() < 2 || url[0] != '/') return false;
  bool segmentEmpty = true;
  int slashes = 0;
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == '/') {
      if (segmentEmpty || ++slashes > 1) return false;
      segmentEmpty = true;
    } else if ((c >= 'a' && c <= 'z') || c == '_') {
      segmentEmpty = false;
    } else {
      return false;
    }
  }
  return !segmentEmpty;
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

std::string Header(MHD_Connection* connection, const char* name) {
  // An absent header reads as empty text, so callers cannot tell the two apart.
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

/// The client's numeric address ("127.0.0.1", "::1"), for the per-address limits of the routes.
std::string PeerAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "";
  char host[NI_MAXHOST];
  const sockaddr* addr = info->client_addr;
  if (addr->sa_family == AF_INET) {
    // The same text getnameinfo gives for IPv4, without its resolver set-up on every request.
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(addr);
    return ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host) ? host : "";
  }
  // The length has to fit the address family, as an IPv6 address is longer than an IPv4 one.
  const socklen_t len = addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (::getnameinfo(addr, len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return "";
  return host;
}

// An empty file counts as a failure, the same as one that cannot be opened.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return !bytes.empty();
}

// What the access log shows of a request target: printable ASCII only, bounded.
std::string LoggedTarget(const std::string& url) {
  std::string out = url.substr(0, kMaxLoggedTarget);
  for (char& c : out) {
    // Holds whether plain char is signed or not: the byte 0xC3 is either -61, caught by the first
    // test, or 195, caught by the second. Spaces and line breaks go too, so a target stays one
    // word on one log line.
    if (c <= 0x20 || c >= 0x7f) c = '?';
  }
  return out;
}

const char* kBusy = "The server is busy. Please try again.";
// Used for each way a token can fail, so the reply does not tell which check refused it.
const char* kRefusedToken = "Your session has ended. Please log in again.";

}  // namespace

/// One request on its way through the server.
struct GameServer::Exchange {
  SteadyClock::time_point start = SteadyClock::now();
  std::string method;
  std::string target;
  std::string body;
  // Once set it stays set, and `body` must then not be used: a large piece may have been dropped
  // and a smaller later one still appended, leaving a gap.
  bool tooLarge = false;
  int status = 0;  // 0 until a reply is queued
};

/// The library's callbacks, in its own types, handing over to the server.
struct HttpCallbacks {
  // The entry is the one Connection stored in the socket context when the connection opened; it
  // belongs to the connection, not to a single request.
  static ConnectionDeadlines::Entry* EntryOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionDeadlines::Entry*>(info->socket_context) : nullptr;
  }

  // Called first with an empty slot once the headers are in, then once per piece of body with a
  // size above zero, and last with size zero when the request is complete. MHD_NO makes the
  // library close the connection.
  static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                           const char* data, std::size_t* size, void** slot) {
    auto& server = *static_cast<GameServer*>(cls);
    auto* exchange = static_cast<GameServer::Exchange*>(*slot);
    if (!exchange) {
      // Owned through the slot from here on; Completed takes it back and frees it.
      exchange = new GameServer::Exchange();
      *slot = exchange;
      return server.OnHeaders(connection, url, method, *exchange) ? MHD_YES : MHD_NO;
    }
    // Zeroing the size at the end reports the piece as consumed, dropped or not; otherwise the
    // library would offer the same bytes again.
    if (*size != 0) {
      // Past the cap the rest is read and dropped; the body deadline bounds how long that may go on.
      if (exchange->body.size() + *size > GameServer::kMaxBodyBytes) {
        exchange->tooLarge = true;
      } else {
        exchange->body.append(data, *size);
      }
      *size = 0;
      return MHD_YES;
    }
    return server.OnBody(connection, url, *exchange) ? MHD_YES : MHD_NO;
  }

  static void Completed(void* cls, MHD_Connection* connection, void** slot, MHD_RequestTerminationCode why) {
    auto& server = *static_cast<GameServer*>(cls);
    // Takes ownership, so the exchange is freed on each way out. The slot is still empty when the
    // request ended before Access first ran.
    std::unique_ptr<GameServer::Exchange> exchange(static_cast<GameServer::Exchange*>(*slot));
    *slot = nullptr;
    if (!exchange) return;
    const char* ending = nullptr;
    switch (why) {
      case MHD_REQUEST_TERMINATED_COMPLETED_OK: break;
      case MHD_REQUEST_TERMINATED_TIMEOUT_REACHED: ending = "timed out"; break;
      case MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN: ending = "server stopping"; break;
      case MHD_REQUEST_TERMINATED_CLIENT_ABORT: ending = "client went away"; break;
      default: ending = "connection closed"; break;
    }
    server.LogAccess(*exchange, ending);
    // Replaces the kNoDeadline that OnBody set. On a reused connection this deadline also covers
    // the next request's headers, until OnHeaders sets the one for the body.
    server.deadlines.Set(EntryOf(connection), SteadyClock::now() + GameServer::kKeepAliveIdle);
  }

  // Ties a deadline entry to the life of a connection: opened at the start, kept in the socket
  // context for EntryOf, and closed once at the end. The time for the first headers runs from the
  // moment of connection, so a TLS handshake counts against it.
  static void Connection(void* cls, MHD_Connection* connection, void** socketContext,
                         MHD_ConnectionNotificationCode what) {
    auto& server = *static_cast<GameServer*>(cls);
    if (what == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      *socketContext = info ? server.deadlines.Open(info->connect_fd, SteadyClock::now() + GameServer::kHeaderTime)
                            : nullptr;
    } else if (*socketContext) {
      server.deadlines.Close(static_cast<ConnectionDeadlines::Entry*>(*socketContext));
      *socketContext = nullptr;
    }
  }

  // Collects into a multimap so that a repeated argument survives for Form::FromPairs to refuse. A
  // query name without '=' comes with a null value and is stored as empty text.
  static MHD_Result CollectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<std::multimap<std::string, std::string>*>(cls)->emplace(key ? key : "", value ? value : "");
    return MHD_YES;
  }

  static void Log(void* cls, const char* format, va_list args) {
    auto& server = *static_cast<GameServer*>(cls);
    if (!server.starting) return;  // under attack the library's complaints would flood the log
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    // The test of line[0] comes first because an empty message has no last character to look at. A
    // message cut at 511 characters loses its newline and gets one here.
    std::fprintf(stderr, "tidelark-server: http: %s%s", line, line[0] && line[std::strlen(line) - 1] == '\n' ? "" : "\n");
  }
};

// The parameter `options` is moved from and hides the member, so the body must say
// `this->options`. `content` reads that member too, which requires `options` to be declared before
// it in the class. The rules' settings are turned into text here, so later changes to them would
// not reach those parts of the replies.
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
  AddLinkRoutes(routes);
  context = std::make_unique<ServerContext>(ServerContext{rules, mailer, clock, this->options.publicBaseUrl});
  context->settingsJson = RawJson(ToBody(rules.settings));
  // Both variants are made ahead, "N" at index 0 and "Y" at index 1, so AddAppConfig only has to
  // pick one.
  for (const bool forceUpdate : {false, true}) {
    Reply config = Reply::object();
    config["ForceUpdate"] = forceUpdate ? "Y" : "N";
    config["UpdateAppURL"] = rules.updateUrl;
    config["Maintenance"] = rules.maintenance ? "Y" : "N";
    config["IsTimerRunInDays"] = rules.maintenanceInDays ? "Y" : "N";
    config["MaintenanceTime"] = rules.maintenanceTime;
    appConfig[forceUpdate ? 1 : 0] = RawJson(ToBody(config));
  }
  userSettings = RawJson(ToBody(Reply{{"no_ads", rules.noAds}}));
  // Naming either file asks for TLS, and then both must be readable; one alone leaves tlsValid
  // false.
  if (!this->options.tlsCert.empty() || !this->options.tlsKey.empty()) {
    tlsValid = ReadFile(this->options.tlsCert, tlsCertPem) && ReadFile(this->options.tlsKey, tlsKeyPem);
  }
  int wake[2];
  // Non-blocking, so that Stop cannot hang on a full pipe; close-on-exec, so that a child process
  // does not inherit it.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = wake[0];
    wakeWrite = wake[1];
  }
}

GameServer::~GameServer() {
  // The daemon goes first, because its threads call back into this object and use its members.
  // After Serve has returned it is already null.
  if (daemon) MHD_stop_daemon(daemon);
  if (wakeRead >= 0) ::close(wakeRead);
  if (wakeWrite >= 0) ::close(wakeWrite);
}

// Tells only whether the certificate and key could be read; whether TLS accepts them shows when
// Bind starts the daemon.
bool GameServer::Valid() const { return tlsValid; }

// Returns the port in use, or -1 with the reason in bindError. With port 0 the system picks a free
// port, which is why the number is read back from the socket instead of being taken from the
// argument.
int GameServer::Bind(const std::string& host, int port) {
  const std::string where = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  // A null host together with AI_PASSIVE means every local address.
  if (const int r = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(port).c_str(), &hints, &found);
      r != 0) {
    bindError = "cannot listen on " + where + ": " + ::gai_strerror(r);
    return -1;
  }
  int listener = -1;
  int family = AF_INET;
  int lastErrno = 0;
  // A name can resolve to several addresses; the first that both binds and listens is used, and
  // the rest are not tried.
  for (addrinfo* a = found; a && listener < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    // Rebinding over connections in TIME_WAIT is fine; sharing the port with another live server
    // (SO_REUSEPORT) is not, so it is never set.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, kListenBacklog) == 0) {
      listener = fd;
      family = a->ai_family;
    } else {
      lastErrno = errno;
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (listener < 0) {
    bindError = "cannot listen on " + where + ": " + std::strerror(lastErrno);
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  const int boundPort = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                 : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

  // Every connection holds a descriptor; leave room for the rest of the process.
  unsigned connectionLimit = kMaxConnections;
  rlimit files{};
  // With a limit of 1,024 descriptors, 960 connections are allowed; with 20,000 the cap of 10,000
  // holds; with 50 the floor of 16 does. The comparison before the subtraction keeps the unsigned
  // value from wrapping around.
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    connectionLimit = static_cast<unsigned>(
        std::clamp<rlim_t>(files.rlim_cur > kReservedDescriptors ? files.rlim_cur - kReservedDescriptors : 16, 16,
                           kMaxConnections));
  }
  const bool secure = !options.tlsCert.empty() || !options.tlsKey.empty();
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
  // The flag has to match the family of the socket that is handed over.
  if (family == AF_INET6) flags |= MHD_USE_IPv6;
  if (secure) flags |= MHD_USE_TLS;
  std::vector<MHD_OptionItem> items{
      {MHD_OPTION_LISTEN_SOCKET, listener, nullptr},
      {MHD_OPTION_THREAD_POOL_SIZE, std::max(2, options.threads), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(connectionLimit), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, kStallSeconds, nullptr},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&HttpCallbacks::Connection), this},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&HttpCallbacks::Completed), this},
  };
  // Zero or less leaves the number of connections per address without a limit of its own.
  if (options.connectionsPerAddress > 0) {
    items.push_back({MHD_OPTION_PER_IP_CONNECTION_LIMIT, options.connectionsPerAddress, nullptr});
  }
  if (secure) {
    items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, tlsCertPem.data()});
    items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, tlsKeyPem.data()});
  }
  // The library reads the array up to this marker, so it must stay the last item.
  items.push_back({MHD_OPTION_END, 0, nullptr});
  // Log prints only while this is set, so the library's reason for a failed start reaches stderr.
  starting = true;
  // The port argument is 0 because the listening socket is supplied ready-made. The logger comes
  // before the array so that complaints about the options in it already go through Log.
  daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &HttpCallbacks::Access, this, MHD_OPTION_EXTERNAL_LOGGER,
                            &HttpCallbacks::Log, this, MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
  starting = false;
  if (!daemon) {
    ::close(listener);
    bindError = secure ? "cannot serve HTTPS on " + where + ": the TLS certificate or key was refused"
                       : "cannot serve on " + where;
    return -1;
  }
  if (options.publicBaseUrl.empty()) {
    const std::string shown = family == AF_INET6 ? "[" + host + "]" : host;
    context->publicBaseUrl =
        std::string(secure ? "https://" : "http://") + shown + ":" + std::to_string(boundPort) + "/";
  } else if (context->publicBaseUrl.back() != '/') {
    context->publicBaseUrl += '/';
  }
  return boundPort;
}

// Blocks until Stop is called, and needs a successful Bind first. Each timeout of the poll
// triggers a round of reaping. The byte is not read out of the pipe, so a Stop that came before
// Serve still ends it at once.
bool GameServer::Serve() {
  if (!daemon) return false;
  pollfd wake{wakeRead, POLLIN, 0};
  while (::poll(&wake, 1, kReapIntervalMs) <= 0) deadlines.Reap(SteadyClock::now());
  MHD_stop_daemon(daemon);
  // Cleared so that the destructor does not stop the daemon a second time.
  daemon = nullptr;
  return true;
}

// Does nothing but write one byte, which is permitted inside a signal handler too; Serve does the
// actual shutdown.
void GameServer::Stop() {
  const char byte = 1;
  // A full pipe means a wake-up is already pending.
  if (wakeWrite >= 0 && ::write(wakeWrite, &byte, 1) < 0) return;
}

void GameServer::AddAppConfig(Reply& reply, bool forceUpdate) const {
  reply["app_config"] = appConfig[forceUpdate ? 1 : 0];
}

// Runs the reads a handler put off until its own changes were committed. The first pass is
// read-only; if a reader returns nothing because it has to create data, all of them run again in a
// write transaction. The result is false when the store fails or a reader still has nothing to
// give.
bool GameServer::ReadAfterCommit(const Form& form, int64_t now, const Account& account,
                                 const std::vector<std::pair<std::string, Call::LaterRead>>& readers,
                                 std::vector<std::pair<std::string, std::function<Reply()>>>& builders) {
  const auto readAll = [&](Tx& tx, bool mayWrite) {
    // Only the form, transaction, context, time and account are filled in. A reader must not count
    // on the session, device id, remote address or prepared value here.
    Call later{form, tx, *context};
    later.now = now;
    later.account = account;
    // Gathered apart and handed over only once every reader has succeeded, so a read-only pass
    // that stops halfway leaves no builders behind to be added twice.
    std::vector<std::pair<std::string, std::function<Reply()>>> built;
    for (const auto& [key, read] : readers) {
      auto builder = read(later, mayWrite);
      if (!builder) return false;
      built.emplace_back(key, std::move(*builder));
    }
    builders.insert(builders.end(), std::make_move_iterator(built.begin()), std::make_move_iterator(built.end()));
    return true;
  };
  bool done = false;
  if (store.Run(TxMode::Read, [&](Tx& tx) { done = readAll(tx, false); }) != StoreError::None) return false;
  // Something to create first (mission states of a period just begun): once, as a writer.
  if (!done && store.Run(TxMode::Write, [&](Tx& tx) { done = readAll(tx, true); }) != StoreError::None) return false;
  return done;
}

// Checks run from cheap to costly: API key, route, common fields, maintenance, app version and
// token shape all come before the store is touched. Most refusals still travel with HTTP 200,
// since the envelope's status tells the game what happened; only an unknown endpoint gives 404.
GameServer::Outcome GameServer::Handle(const std::string& endpoint, const Form& form, const std::string& token,
                                       const std::string& apiKey, const std::string& remoteAddress) {
  if (!ConstantTimeEquals(apiKey, options.apiKey)) return {200, Unauthorised("This app is not allowed here.")};
  const Route* route = routes.Find(endpoint);
  if (!route) return {404, Failed("Unknown request")};

  const auto deviceId = form.Text("device_id", kMaxDeviceId);
  // An absent field counts as 0, but one that is present and malformed leaves the optional empty
  // and is refused below. With a minimum version of 5, a request without app_ver is therefore told
  // to update.
  const auto appVersion = form.Has("app_ver") ? form.Int("app_ver", 0, kMaxAppVersion) : std::optional<int64_t>(0);
  const auto platform = form.Has("platform") ? form.Int("platform", 0, 9) : std::optional<int64_t>(0);
  const auto emailId = form.OptionalText("email_id", kMaxEmail);
  const auto aid = form.OptionalText("aid", kMaxAid);
  if (!deviceId || !IsDeviceId(*deviceId) || !appVersion || !platform || !emailId || !aid) {
    return {200, Failed("Invalid request")};
  }
  // Comes before the version check, so during maintenance an outdated app hears about the
  // maintenance and not about an update.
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

  // Open routes ignore a token. OpenOrSession routes need one only if it was sent, and a malformed
  // one is then refused, not treated as absent. The other routes need one every time.
  const bool needsToken = route->access != Access::Open && (route->access != Access::OpenOrSession || !token.empty());
  if (needsToken && !IsHexToken(token)) return {200, Unauthorised(kRefusedToken)};

  // These outlive the transaction: the lambda fills them, and the code after the commit uses them.
  Reply reply;
  std::vector<std::function<bool()>> afterCommit;
  Reply afterCommitFailure;
  std::vector<std::pair<std::string, std::function<Reply()>>> replyAfterCommit;
  std::vector<std::pair<std::string, Call::LaterRead>> readAfterCommit;
  int64_t callNow = 0;
  Account callAccount;
  // Hashed and prepared before the transaction: nothing that needs no data runs inside it.
  const std::string tokenHash = needsToken ? Sha256Hex(token) : std::string();
  std::any prepared = route->prepare ? route->prepare(form, *context) : std::any();
  // A route that does not write still needs a read transaction when a token has to be looked up;
  // only an open route that reads no data goes without.
  const TxMode mode = route->write ? TxMode::Write : (needsToken || route->readsData) ? TxMode::Read : TxMode::NoData;
  const StoreError error = store.Run(mode, [&](Tx& tx) {
    Call call{form, tx, *context};
    // Read once, so the session check, the handler and any later reads all work with the same
    // time.
    call.now = clock.Now();
    call.deviceId = *deviceId;
    call.remoteAddress = remoteAddress;
    call.prepared = &prepared;
    if (needsToken) {
      call.tokenHash = tokenHash;
      // A writer locks the account as it reads it, so it sees balances no other request is changing.
      auto found = tx.LiveSessionAccount(call.tokenHash, call.now, route->write);
      // The two kinds of token are not interchangeable: a takeover grant opens only TakeoverGrant
      // routes, and a session token does not open those. The token also works only with the device
      // id it was issued to.
      const TokenKind wanted = route->access == Access::TakeoverGrant ? TokenKind::TakeoverGrant : TokenKind::Session;
      if (!found || found->session.kind != wanted || found->session.deviceId != *deviceId) {
        reply = Unauthorised(kRefusedToken);
        return;
      }
      // Points into `found`, so it must not be used after the moves below.
      const Account* account = &found->account;
      // The form's account fields must agree with the token; they never choose the account.
      const bool aidMismatch = !aid->empty() && *aid != account->aid;
      // Skipped for guests and for a blank field. Only the form's side is trimmed and lowered, so
      // the comparison relies on the account's email being held in lower case without outer
      // blanks.
      const bool emailMismatch = !account->guest && !Trim(*emailId).empty() &&
                                 Lower(Trim(*emailId)) != account->email;
      if (aidMismatch || emailMismatch) {
        reply = Unauthorised(kRefusedToken);
        return;
      }
      call.session = std::move(found->session);
      call.account = std::move(found->account);
    }
    // Reached only when the token, if one is needed, has been accepted; the earlier returns leave
    // the after-commit lists empty.
    reply = route->handler(call);
    if (route->write && !store.QueuesWriters()) {
      // Writers run side by side: the reads cost less inside this transaction than in one of their own.
      for (const auto& [key, read] : call.readAfterCommit) {
        // The reader may write here, as the transaction is already a writer. One that returns
        // nothing leaves its key out of the reply.
        if (auto build = read(call, true)) call.replyAfterCommit.emplace_back(key, std::move(*build));
      }
      // Emptied so that ReadAfterCommit does not run the same reads again.
      call.readAfterCommit.clear();
    }
    afterCommit = std::move(call.afterCommit);
    afterCommitFailure = std::move(call.afterCommitFailure);
    replyAfterCommit = std::move(call.replyAfterCommit);
    readAfterCommit = std::move(call.readAfterCommit);
    // `call` ends with the transaction, so the time and account are kept, but only when a later
    // read will need them.
    if (!readAfterCommit.empty()) {
      callNow = call.now;
      callAccount = std::move(call.account);
    }
  });
  // Whatever the handler put in `reply` is dropped, since its changes were not stored.
  if (error != StoreError::None) {
    std::fprintf(stderr, "tidelark-server: store %s failed during %s\n", store.Describe().c_str(), endpoint.c_str());
    return {200, Failed(kBusy)};
  }
  bool stepsDone = true;
  // The steps run in order, and only after the commit. The first one to fail swaps the reply for
  // the handler's prepared failure and skips the remaining steps, the later reads and the
  // builders; the committed changes stay.
  for (const auto& step : afterCommit) {
    if (!step()) {
      reply = afterCommitFailure;
      stepsDone = false;
      break;
    }
  }
  if (stepsDone && !readAfterCommit.empty() && !ReadAfterCommit(form, callNow, callAccount, readAfterCommit, replyAfterCommit)) {
    std::fprintf(stderr, "tidelark-server: store %s failed after %s\n", store.Describe().c_str(), endpoint.c_str());
    return {200, Failed(kBusy)};
  }
  if (stepsDone) {
    // The builders run outside any transaction, so they must work from what the readers captured.
    // Their keys follow the handler's own in the reply.
    for (const auto& [key, build] : replyAfterCommit) reply[key] = build();
  }
  // Business refusals carry "S" as well and get the same additions, while "E" and "UA" replies do
  // not. Handlers must return a JSON object, because value() throws on other kinds.
  if (reply.value("status", "") == "S") {
    AddAppConfig(reply, false);
    if (needsToken) reply["user_settings"] = userSettings;
  }
  return {200, reply};
}

bool GameServer::OnHeaders(MHD_Connection* connection, const std::string& url, const std::string& method,
                           Exchange& exchange) {
  exchange.method = method;
  exchange.target = LoggedTarget(url);
  const bool post = method == "POST";
  // Refused before a byte of the body is read, so a huge announced body holds nothing.
  const std::string length = Header(connection, "Content-Length");
  // A body sent in chunks announces no length; the cap in Access catches that one as it arrives.
  if (!length.empty()) {
    const auto bytes = ParseInt(length);
    if (!bytes || *bytes < 0) {
      return Respond(connection, exchange, 400, ToBody(Failed("Invalid request")), "application/json");
    }
    if (static_cast<std::uint64_t>(*bytes) > kMaxBodyBytes) {
      return Respond(connection, exchange, 413, ToBody(Failed("The request is too large.")), "application/json");
    }
  }
  const std::string encoding = Lower(Trim(Header(connection, "Content-Encoding")));
  // The body is parsed as received, without unpacking, so only "identity", which means unencoded,
  // is accepted.
  if (post && !encoding.empty() && encoding != "identity") {
    return Respond(connection, exchange, 415, ToBody(Failed("Invalid request")), "application/json");
  }
  // Other replies are queued once the whole request is in (the next call), which keeps the
  // connection alive; a reply queued now closes it, which is what a refused upload deserves.
  deadlines.Set(HttpCallbacks::EntryOf(connection), SteadyClock::now() + kBodyTime);
  // With no reply queued, the library goes on to read the body and calls Access again.
  return true;
}

bool GameServer::OnBody(MHD_Connection* connection, const std::string& url, Exchange& exchange) {
  if (exchange.status != 0) return true;  // refused at the headers; the library is finishing that reply
  // The whole request has arrived, so the client's time limit ends here; otherwise Serve could
  // reap the connection while the endpoint is still at work.
  deadlines.Set(HttpCallbacks::EntryOf(connection), kNoDeadline);
  if (exchange.tooLarge) {
    return Respond(connection, exchange, 413, ToBody(Failed("The request is too large.")), "application/json");
  }
  if (exchange.method == "GET" || exchange.method == "HEAD") {
    // The prefix is nine characters long: "/content/a.png" opens "a.png", while the bare
    // "/content/" falls through to the 404.
    if (url.rfind("/content/", 0) == 0 && url.size() > 9) return OnContent(connection, url.substr(9), exchange);
    if (url.rfind("/l/", 0) == 0) return OnShortLink(connection, url.substr(3), exchange);
    if (options.benchRoutes && url == "/hello") return Respond(connection, exchange, 200, "hello", "text/plain");
    return Respond(connection, exchange, 404, "", "text/plain");
  }
  if (exchange.method != "POST") return Respond(connection, exchange, 404, "", "text/plain");
  if (!IsEndpointPath(url)) return Respond(connection, exchange, 404, ToBody(Failed("Unknown request")), "application/json");
  std::multimap<std::string, std::string> pairs;
  // Query arguments and body fields share one multimap, so a name that appears in both counts as
  // repeated and the form is refused.
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &HttpCallbacks::CollectArgument, &pairs);
  bool wellFormed = true;
  if (!exchange.body.empty()) {
    const std::string type = Header(connection, "Content-Type");
    // Only the start is compared, because parameters such as a charset may follow the type. A
    // non-empty body of another type makes the request invalid, while an empty body needs no type
    // at all.
    const auto fields = type.rfind("application/x-www-form-urlencoded", 0) == 0
                            ? ParseUrlEncoded(exchange.body)
                            : std::nullopt;
    if (fields) {
      pairs.insert(fields->begin(), fields->end());
    } else {
      wellFormed = false;
    }
  }
  Outcome outcome;
  const auto form = wellFormed ? Form::FromPairs(pairs) : std::nullopt;
  if (!form) {
    outcome = {200, Failed("Invalid request")};
  } else {
    // The endpoint is the path without its leading slash: "/run/start" becomes "run/start".
    outcome = Handle(url.substr(1), *form, Header(connection, "Authorization"), Header(connection, "x-api-key"),
                     PeerAddress(connection));
  }
  return Respond(connection, exchange, outcome.httpStatus, ToBody(outcome.reply), "application/json");
}

bool GameServer::OnShortLink(MHD_Connection* connection, const std::string& id, Exchange& exchange) {
  if (!IsShortLinkId(id)) return Respond(connection, exchange, 404, "not found", "text/plain");
  std::optional<std::string> page;
  // The page is built inside the transaction and sent after it ends, so a slow client does not
  // hold the store.
  const StoreError error = store.Run(TxMode::Read, [&](Tx& tx) { page = ShortLinkPage(tx, rules, id); });
  if (error != StoreError::None) return Respond(connection, exchange, 503, "try again later", "text/plain");
  if (!page) return Respond(connection, exchange, 404, "not found", "text/plain");
  return Respond(connection, exchange, 200, *page, "text/html; charset=utf-8");
}

bool GameServer::OnContent(MHD_Connection* connection, const std::string& path, Exchange& exchange) {
  auto file = content.Open(path);
  if (!file) return Respond(connection, exchange, 404, "not found", "text/plain");
  // Streamed from the descriptor in pieces (sendfile where it can), so a large file read by many
  // slow clients costs no memory beyond the connection buffers.
  MHD_Response* response = MHD_create_response_from_fd64(file->Size(), file->Fd());
  if (!response) return false;
  // The response now owns the descriptor and closes it when freed; without the release it would be
  // closed twice.
  file->Release();
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, file->ContentType().c_str());
  exchange.status = 200;
  const bool queued = MHD_queue_response(connection, 200, response) == MHD_YES;
  // Drops only this function's reference. The queued response holds its own until it has been
  // sent.
  MHD_destroy_response(response);
  return queued;
}

bool GameServer::Respond(MHD_Connection* connection, Exchange& exchange, int status, const std::string& body,
                         const char* contentType) {
  MHD_Response* response =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return false;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
  // API replies carry account state, so no cache may keep them.
  if (std::strcmp(contentType, "application/json") == 0) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  }
  // A status other than 0 marks the request as answered, which is how OnBody knows that OnHeaders
  // has already refused it.
  exchange.status = status;
  const bool queued = MHD_queue_response(connection, static_cast<unsigned>(status), response) == MHD_YES;
  MHD_destroy_response(response);
  return queued;
}

void GameServer::LogAccess(const Exchange& exchange, const char* ending) const {
  // Written by hand rather than through printf and strftime, which cost as much as the rest of a
  // small request; the time of day is formatted once a second per thread.
  const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - exchange.start).count();
  // No clock reading matches -1, so the first line on each thread formats the stamp before using
  // it.
  thread_local std::time_t stampSecond = -1;
  thread_local char stamp[32];
  const std::time_t now = std::time(nullptr);
  if (now != stampSecond) {
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    stampSecond = now;
  }
  char line[256];
  char* const end = line + sizeof line - 1;  // room for the newline
  char* at = line;
  // Cuts the text to the room that is left, so an overlong line is shortened instead of
  // overrunning the buffer; once it is full, further calls copy nothing.
  const auto put = [&](std::string_view text) {
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(end - at));
    std::memcpy(at, text.data(), n);
    at += n;
  };
  put(stamp);
  put(" ");
  put(exchange.method);
  put(" ");
  put(exchange.target);
  put(" ");
  char number[32];
  // to_chars returns the end of what it wrote and adds no terminator, so the length is the
  // distance from the start: 3 for 404. A request that ended without a reply shows "-".
  const auto status = exchange.status ? std::to_chars(number, number + sizeof number, exchange.status).ptr : number;
  put(exchange.status ? std::string_view(number, static_cast<std::size_t>(status - number)) : "-");
  put(" ");
  // One decimal place: 12.34 is written as "12.3". A number too long for the buffer shows as "?".
  const auto millis = std::to_chars(number, number + sizeof number, ms, std::chars_format::fixed, 1);
  put(millis.ec == std::errc() ? std::string_view(number, static_cast<std::size_t>(millis.ptr - number)) : "?");
  put(" ms");
  if (ending) {
    put(", ");
    put(ending);
  }
  *at++ = '\n';
  // One write per line, so lines from several workers never interleave.
  if (::write(STDERR_FILENO, line, static_cast<std::size_t>(at - line)) < 0) return;
}

}  // namespace tls
