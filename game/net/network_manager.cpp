/*
 * Sends the game's form posts and image downloads and sorts their outcomes. A post passes through
 * `StartRequest`, which keeps it in `inFlight_` until its reply reaches `OnReply`; there it ends
 * in the caller's callback, or in a popup whose buttons may run the retry and cancel actions
 * registered before the request. Images take another path: a routine that tries the disk cache,
 * downloads if needed and hands over a sprite. Callbacks can outlive the manager, so they test its
 * life token before using it.
 */
#include "game/net/network_manager.hpp"

#include "engine/prefab/component_registry.hpp"
#include "engine/storage/resources.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/core/engine.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/app_host.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/file_io.hpp"
#include "game/frame/game_manager.hpp"
#include "game/net/app_config.hpp"
#include "game/net/server_address.hpp"

namespace {

/// An address as failure lines name it: scheme, host, port and path; a query or a user name and
/// password, which may carry secrets, are left out.
std::string AddressForLog(const std::string& url) {
  // The query is cut first, then everything up to the last "@" before the path. "u:p@h/a@b?k=1"
  // becomes "h/a@b": the "@" inside the path stays because the search starts at the first slash.
  std::string shown = url.substr(0, url.find_first_of("?#"));
  const std::size_t host = shown.find("://");
  const std::size_t start = host == std::string::npos ? 0 : host + 3;
  const std::size_t end = shown.find('/', start);
  const std::size_t at = shown.rfind('@', end == std::string::npos ? shown.size() : end);
  if (at != std::string::npos && at >= start) shown.erase(start, at + 1 - start);
  return shown;
}

constexpr const char* kNoInternetMsg = "Internet connection required to sync your data";
// These two numbers are compared with what the UI reports as the overlay now showing;
// `ShowOverlay` ignores other values.
constexpr int kMiniLoading = 1;
constexpr int kFullLoading = 2;

// A missing key and a value that is not text both read as empty, so callers need no type check.
std::string TextOf(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  // Without this test the comparison below, which walks both strings from their ends, would run
  // past the start of a shorter text.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// Null when no engine is running or it has no client. It is asked anew for each use, which also
// lets callers find out whether a client they stored is still the current one.
tl::HttpClient* EngineHttpClient() {
  tl::Engine* engine = tl::Engine::TryCurrent();
  return engine ? engine->Service<tl::HttpClient>() : nullptr;
}

// Null without an engine or render system, so image code must test the result.
tl::Renderer* EngineRenderer() {
  tl::Engine* engine = tl::Engine::TryCurrent();
  tl::RenderSystem* system = engine ? engine->Service<tl::RenderSystem>() : nullptr;
  return system ? &system->renderer() : nullptr;
}

float NowSeconds() { return tl::Engine::TryCurrent() ? tl::Time::unscaledTime() : 0.f; }

}  // namespace

/// One request in flight: what its reply needs to be handled.
struct NetworkManager::Request {
  std::string endpoint;  // for the logs: never the whole address, body or headers
  std::string address;
  bool ignoreError = false;
  bool showQuitOnError = true;
  std::function<void()> retryAction;
  std::function<void()> cancelAction;
  ResponseCallback callback;
  // Stored so that `OnDestroy` can compare it with the engine's current client before cancelling.
  tl::HttpClient* client = nullptr;
  tl::HttpRequestId id = 0;
};

TL_REGISTER_COMPONENT(NetworkManager);

void NetworkManager::Awake() {
  // An object that does not become the shared instance stops here and stays without settings or a
  // cache folder.
  if (!tl::ClaimPersistentSingleton(instance, this)) return;
  const tl::Engine* engine = tl::Engine::TryCurrent();
  const tl::DataFolder* folder = engine ? engine->Service<tl::DataFolder>() : nullptr;
  // An empty path turns the image cache off: `CacheFileOf` then returns an empty name and nothing
  // is looked up or written.
  filePath = folder ? folder->persistentDataPath() + kCacheFolder : std::string();
  // A manager placed by a scene document takes its settings from the build's resources.
  const tl::Resources* resources = engine ? engine->Service<tl::Resources>() : nullptr;
  // Settings that already hold a base address are kept.
  if (currentNetworkSO.baseRemoteApiUrl.empty() && resources) {
    std::string error;
    auto text = resources->Load(NetworkSO::kResourceName);
    auto settings = text ? NetworkSO::FromJson(*text, &error) : std::nullopt;
    if (settings) {
      currentNetworkSO = std::move(*settings);
    } else {
      tl::Log::Error("NetworkManager: the network settings cannot be read", error.empty() ? "" : ": ", error);
    }
  }
}

void NetworkManager::Start() {
  // Every object of the scene has woken by now, whatever the order: the hub downloads profile
  // pictures through this manager.
  if (instance != this) return;
  // A downloader that the hub already has is not replaced.
  if (GameManager* hub = GameManager::instance; hub && !hub->imageDownloader) hub->imageDownloader.Set(this, this);
}

void NetworkManager::OnDestroy() {
  // Replies that arrive later must not reach a manager that is gone.
  for (const auto& request : inFlight_) {
    // The stored pointer is used just when it is still the engine's client; after the client has
    // been taken down or exchanged it could point to a dead object.
    if (request->client && EngineHttpClient() == request->client) request->client->Cancel(request->id);
  }
  inFlight_.clear();
  tl::ReleaseSingleton(instance, this);
}

// The pair serves the next request that starts, which takes it away, so it has to be registered
// again before each request that needs it.
void NetworkManager::RegisterTimeOutErrorCallbacks(std::function<void()> retry, std::function<void()> cancel) {
  retryAction = std::move(retry);
  cancelAction = std::move(cancel);
}

// A refused address returns false and leaves the earlier `api_base_url` in use.
bool NetworkManager::UpdateConfigValues(const std::string& baseUrl) {
  if (!IsAcceptedServerUrl(baseUrl)) {
    tl::Log::Warn("NetworkManager: refused the configured API base address (https, or http on loopback only)");
    return false;
  }
  api_base_url = baseUrl;
  return true;
}

// Overwrites entries of the same name that the caller supplied. Without a session the device id is
// empty and the platform code is 1.
void NetworkManager::AddDeviceFields(FormFields& fields) const {
  INetworkSession* session = networkSession.Get();
  fields["app_ver"] = std::to_string(currentNetworkSO.GetAppVersionCode());
  fields["device_id"] = session ? session->Device_Id() : std::string();
  fields["platform"] = std::to_string(session ? session->PlatFormCode() : 1);
}

void NetworkManager::GetRemoteConfigData(ResponseCallback callback) {
  FormFields fields;
  AddDeviceFields(fields);
  INetworkSession* session = networkSession.Get();
  const std::string email = session ? session->EmailId() : std::string();
  if (!email.empty()) fields["email_id"] = email;
  auto request = std::make_shared<Request>();
  request->endpoint = kRemoteConfigEndpoint;
  // The address comes from the network settings and not from `api_base_url`, so this request does
  // not depend on `UpdateConfigValues` having run.
  request->address = currentNetworkSO.GetRemoteApiUrl() + kRemoteConfigEndpoint;
  request->callback = std::move(callback);
  StartRequest(request, std::move(fields), currentNetworkSO.getTokenHeaderDic(), currentNetworkSO.remoteConfigTimeOut);
}

// For calls made before the player is known: device fields and the common headers go out, without
// the account fields and authorization that `GetApiData` adds.
void NetworkManager::GetApiData_BeforeLogin(const std::string& endpoint, FormFields fields, ResponseCallback callback,
                                            float, int timeOut) {
  AddDeviceFields(fields);
  auto request = std::make_shared<Request>();
  request->endpoint = endpoint;
  request->address = api_base_url + endpoint;
  request->callback = std::move(callback);
  StartRequest(request, std::move(fields), currentNetworkSO.getTokenHeaderDic(), timeOut);
}

void NetworkManager::GetApiData(const std::string& endpoint, FormFields fields, ResponseCallback callback,
                                bool ignoreError, float, bool, int timeOut, bool showQuitOnError) {
  INetworkSession* session = networkSession.Get();
  AddDeviceFields(fields);
  // Account fields and the token are read at sending time, so a retry that calls this method again
  // picks up the session's current values. Without a session they are sent empty.
  fields["email_id"] = session ? session->EmailId() : std::string();
  fields["aid"] = session ? session->Gid() : std::string();
  std::map<std::string, std::string> headers = currentNetworkSO.getTokenHeaderDic();
  headers["Authorization"] = session ? session->Token() : std::string();
  auto request = std::make_shared<Request>();
  request->endpoint = endpoint;
  request->address = api_base_url + endpoint;
  request->ignoreError = ignoreError;
  request->showQuitOnError = showQuitOnError;
  request->callback = std::move(callback);
  StartRequest(request, std::move(fields), std::move(headers), timeOut);
}

void NetworkManager::StartRequest(std::shared_ptr<Request> request, FormFields fields,
                                  std::map<std::string, std::string> headers, int timeOut) {
  // The registered actions go with this request, so a later request cannot run or drop them.
  request->retryAction = std::exchange(retryAction, nullptr);
  request->cancelAction = std::exchange(cancelAction, nullptr);

  tl::Log::Info("-------API_Request------- ", request->endpoint, " ::Start Time:: ", NowSeconds());
  tl::HttpRequest http;
  http.method = tl::HttpMethod::Post;
  http.url = request->address;
  http.form.assign(fields.begin(), fields.end());
  http.headers.assign(headers.begin(), headers.end());
  // Seconds become milliseconds: 20 gives 20000. Zero or a negative value takes the default.
  http.timeoutMs = 1000L * (timeOut > 0 ? timeOut : kDefaultTimeOut);

  tl::HttpClient* client = EngineHttpClient();
  if (!client) {
    tl::Log::Error("NetworkManager: no HTTP client is installed; ", request->endpoint, " fails as a transport failure");
    // This path ends before `StartRequest` returns, so with `ignoreError` set the caller's
    // callback can run while the caller is still inside its own call.
    HandleTransportFailure(*request);
    return;
  }
  request->client = client;
  std::weak_ptr<void> life = LifeToken();
  std::weak_ptr<Request> weak = request;
  // The list owns the request while it is under way. The reply handler holds it weakly, so without
  // this entry it would be gone when the reply comes and the reply would be dropped.
  inFlight_.push_back(request);
  request->id = client->Send(std::move(http), [this, life, weak](tl::HttpResponse&& reply) {
    std::shared_ptr<Request> self = weak.lock();
    // The life token is tested before `this` is used; an expired one means that the manager no
    // longer exists.
    if (life.expired() || !self) return;
    // Taken off the list before handling, while `self` keeps it alive. A callback that starts new
    // requests or destroys the manager then finds no finished request there.
    std::erase(inFlight_, self);
    OnReply(*self, std::move(reply));
  });
}

// The order decides who handles a reply: transport failure, refused session ("UA"), server error
// ("E"), then update or maintenance. What passes all four goes to the callback, including other
// status values, so callers still have to check "status" themselves.
void NetworkManager::OnReply(Request& request, tl::HttpResponse&& reply) {
  tl::Log::Info("-------API_Request------- ", request.endpoint, " ::End Time:: ", NowSeconds());

  // Only a 2xx reply whose body is a JSON object with a text "status" is an answer of the server;
  // anything else (no reply, an error status, a proxy's page) is a transport failure.
  nlohmann::json body;
  bool delivered = reply.ok() && reply.status >= 200 && reply.status <= 299;
  if (delivered) {
    // With exceptions turned off, text that is not JSON yields a discarded value, which fails the
    // object test on the next line.
    body = nlohmann::json::parse(reply.body, nullptr, false);
    delivered = body.is_object() && body.contains("status") && body["status"].is_string();
  }
  if (!delivered) {
    if (!reply.ok()) {
      tl::Log::Warn("API == ", request.endpoint, " == failed: ", tl::ToString(reply.error), " at ", AddressForLog(request.address));
    } else {
      tl::Log::Warn("API == ", request.endpoint, " == HTTP ", reply.status, ", no reply envelope from ", AddressForLog(request.address));
    }
    // Zero stands for no HTTP reply; otherwise the real status is passed on, such as 503, or 200
    // for a page that is not an envelope.
    HandleTransportFailure(request, reply.ok() ? reply.status : 0);
    return;
  }

  const std::string status = body["status"].get<std::string>();
  const std::string msg = TextOf(body, "msg");
  tl::Log::Info("API == ", request.endpoint, " == HTTP ", reply.status, " status ", status);

  if (status == "UA") {
    HandleRefusedSession(request, msg);
    return;
  }
  if (status == "E") {
    HandleServerError(request, msg);
    return;
  }
  auto appConfig = body.find("app_config");
  if (appConfig != body.end() && appConfig->is_object() && HandleAppConfig(request, *appConfig, msg)) return;

  ResponseData response;
  response.statusCode = reply.status;
  // Moved after the last use of `appConfig`, which points into `body`.
  response.jObject = std::move(body);
  response.responseHeaders = std::move(reply.headers);
  tl::Log::Info("responseData.statusCode == ", response.statusCode);
  auto userSettings = response.jObject.find("user_settings");
  if (userSettings != response.jObject.end() && userSettings->is_object()) {
    if (INetworkSession* session = networkSession.Get()) {
      // Applied before the callback runs, so the callback already works with the new ad setting. A
      // reply without "user_settings" leaves the setting alone.
      session->SetCanShowAdsToThisUser(!AppUserSettings::From(*userSettings).no_ads);
    }
  }
  if (request.callback) request.callback(response);
}

// With `ignoreError` the caller gets a made-up reply and no popup appears. Otherwise the callback
// is not called: the player chooses between the retry action, which has to send the request anew,
// and quitting.
void NetworkManager::HandleTransportFailure(Request& request, int httpStatus) {
  if (request.ignoreError) {
    ResponseData failed = GetErrorResponseData(kNoInternetMsg, ErrorKind::Transport);
    // Replaces the -1 of the made-up reply, so a caller can tell an HTTP error from no reply at
    // all.
    if (httpStatus > 0) failed.statusCode = httpStatus;
    if (request.callback) request.callback(failed);
    return;
  }
  INetworkUi* ui = networkUi.Get();
  if (!ui) return;
  // Has to be read before the overlays are hidden, or the retry could not know which one to bring
  // back.
  const int overlay = ui->GetMiniOrFullLoadingShowing();
  HideOverlays();
  std::weak_ptr<void> life = LifeToken();
  // Moved out because the request may be destroyed long before the player presses a button.
  auto retry = std::move(request.retryAction);
  ui->ShowPopup(
      "Check your internet connection", "ALERT", "RETRY", "QUIT", false,
      [this, life, overlay, retry] {
        if (life.expired()) return;
        // Anything but the small overlay becomes the full one, so a retry after a transport
        // failure shows an overlay even when none was up before.
        ShowOverlay(overlay == kMiniLoading ? kMiniLoading : kFullLoading);
        if (retry) retry();
      },
      [this, life] {
        if (life.expired()) return;
        if (INetworkUi* u = networkUi.Get()) u->QuitApplication();
      },
      nullptr, false);
}

// Ignores `ignoreError` and does not call the callback: a refused session concerns the whole game
// and not one request.
void NetworkManager::HandleRefusedSession(Request& request, const std::string& msg) {
  HideOverlays();
  INetworkUi* ui = networkUi.Get();
  if (!ui) return;
  std::weak_ptr<void> life = LifeToken();
  // Wraps an action so that it runs just while the manager lives and has a UI; both are looked up
  // when the button is pressed, not when the popup is built.
  auto withUi = [this, life](auto action) {
    return [this, life, action] {
      if (life.expired()) return;
      if (INetworkUi* u = networkUi.Get()) action(*u);
    };
  };
  // A refusal of the configuration request offers a relaunch or quitting. For other endpoints the
  // relaunch starts at once and the popup is a plain notice without button actions.
  if (EndsWithNoCase(request.address, kRemoteConfigEndpoint)) {
    ui->ShowPopup(msg, "INFO", "RETRY", "QUIT", false, withUi([](INetworkUi& u) { u.RelaunchAPI(true); }),
                  withUi([](INetworkUi& u) { u.QuitApplication(); }), nullptr, false);
    return;
  }
  ui->RelaunchAfterRefusedSession();
  ui->ShowPopup(msg, "ACCESS DENIED", "GOT IT", "", false, nullptr, nullptr, nullptr, true);
}

// Like a transport failure, but shows the server's own text, and `showQuitOnError` decides whether
// the second button quits or runs the registered cancel action.
void NetworkManager::HandleServerError(Request& request, const std::string& msg) {
  if (request.ignoreError) {
    if (request.callback) request.callback(GetErrorResponseData(msg, ErrorKind::Error));
    return;
  }
  INetworkUi* ui = networkUi.Get();
  if (!ui) return;
  const int overlay = ui->GetMiniOrFullLoadingShowing();
  HideOverlays();
  std::weak_ptr<void> life = LifeToken();
  auto retry = std::move(request.retryAction);
  auto cancel = std::move(request.cancelAction);
  const bool quit = request.showQuitOnError;
  ui->ShowPopup(
      msg, "INFO", "RETRY", quit ? "QUIT" : "CANCEL", false,
      [this, life, overlay, retry] {
        if (life.expired()) return;
        // Restores just what was showing: if no overlay was up when the error came, the retry
        // starts without one.
        ShowOverlay(overlay);
        if (retry) retry();
      },
      [this, life, quit, cancel] {
        if (life.expired()) return;
        if (quit) {
          if (INetworkUi* u = networkUi.Get()) u->QuitApplication();
        } else if (cancel) {
          // Without a registered cancel action the button has nothing further to run.
          cancel();
        }
      },
      nullptr, true);
}

// Returns true when the reply has been dealt with, which makes `OnReply` stop; false lets it go on
// to the callback. A forced update comes before maintenance, so with both set to "Y" the update
// popup is shown.
bool NetworkManager::HandleAppConfig(Request& request, const nlohmann::json& appConfigJson, const std::string& msg) {
  const AppConfig config = AppConfig::From(appConfigJson);
  const bool update = config.ForceUpdate == "Y";
  if (!update && config.Maintenance != "Y") return false;
  if (request.ignoreError) {
    if (request.callback) request.callback(GetErrorResponseData(msg, ErrorKind::Error));
    return true;
  }
  HideOverlays();
  INetworkUi* ui = networkUi.Get();
  // Still true without a UI: the reply must not reach the callback as if it were a normal answer.
  if (!ui) return true;
  std::weak_ptr<void> life = LifeToken();
  if (update) {
    const std::string storeUrl = config.UpdateAppURL;
    ui->ShowPopup(
        msg, "UPDATE", "GOT IT", "", false,
        [this, life, storeUrl] {
          if (life.expired()) return;
          // The address comes from the reply, so it must pass the same test as server addresses
          // before the platform opens it. The game quits in both cases.
          if (IsAcceptedServerUrl(storeUrl)) {
            tl::AppHost::Current().OpenUrl(storeUrl);
          } else {
            tl::Log::Warn("NetworkManager: the update address is not an https address; not opened");
          }
          if (INetworkUi* u = networkUi.Get()) u->QuitApplication();
        },
        nullptr, nullptr, false);
    return true;
  }
  ui->ShowPopup(
      msg, "MAINTENANCE", "QUIT", "", false,
      [this, life] {
        if (life.expired()) return;
        if (INetworkUi* u = networkUi.Get()) u->QuitApplication();
      },
      nullptr, nullptr, false);
  // Called after the popup is up, with the unit chosen by the flag: 3 means three days with "Y"
  // and three seconds without it.
  ui->UpdateTimerMessage_Maintenance(config.IsTimerRunInDays == "Y", config.MaintenanceTime);
  return true;
}

void NetworkManager::HideOverlays() {
  if (INetworkUi* ui = networkUi.Get()) ui->HideLoading();
}

// Zero, meaning neither overlay, shows nothing, so callers can pass on the value they read
// earlier.
void NetworkManager::ShowOverlay(int which) {
  INetworkUi* ui = networkUi.Get();
  if (!ui || (which != kMiniLoading && which != kFullLoading)) return;
  ui->ShowLoading(which == kMiniLoading, "");
}

// Builds a reply that did not come from the server: status code -1, a body holding just "msg", and
// one of the two flags set by the kind. There is no "status" key, so a caller testing for "S" sees
// a failure.
ResponseData NetworkManager::GetErrorResponseData(const std::string& msg, ErrorKind kind) {
  ResponseData response;
  response.statusCode = -1;
  response.jObject = nlohmann::json::object();
  response.jObject["msg"] = msg;
  response.isTimeOut = kind == ErrorKind::Transport;
  response.isError = kind == ErrorKind::Error;
  return response;
}

// Gives 32 uppercase hex digits for the 16-byte digest. It serves here to turn an address of
// whatever length and characters into a valid file name.
std::string NetworkManager::CreateMD5(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

std::string NetworkManager::CacheFileOf(const std::string& url) const {
  // The two parts are joined with nothing between them, so `filePath` must bring its own
  // separator. An empty result means that there is no cache.
  return filePath.empty() ? std::string() : filePath + CreateMD5(url);
}

bool NetworkManager::CheckIsFileExists(const std::string& url) const {
  const std::string path = CacheFileOf(url);
  std::error_code error;
  // The overload with an error code does not throw; a path that cannot be examined counts as not
  // cached.
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::shared_ptr<tl::Sprite> NetworkManager::ConvertTextureToImage(tl::Renderer& renderer, tl::TextureHandle texture) {
  const auto size = renderer.TextureSize(texture);
  // A texture without a known size gives no sprite.
  if (!size) return nullptr;
  tl::Renderer* owner = &renderer;
  auto sprite = new tl::Sprite(tl::Sprite::FromTexture(texture, *size));
  return std::shared_ptr<tl::Sprite>(sprite, [owner](tl::Sprite* s) {
    // The texture goes with the sprite, as long as its renderer is still the engine's.
    if (EngineRenderer() == owner) owner->DestroyTexture(s->texture);
    delete s;
  });
}

// Reads the cached bytes and decodes them on the current renderer. Every failure is reported as
// null, and the caller then falls back to the download.
std::shared_ptr<tl::Sprite> NetworkManager::ConvertFileToImage(const std::string& url) {
  tl::FileReadResult file = tl::ReadFile(CacheFileOf(url));
  if (!file.ok()) {
    tl::Log::Warn("Loading image file has been failed.");
    return nullptr;
  }
  tl::Renderer* renderer = EngineRenderer();
  if (!renderer) return nullptr;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
  tl::TextureResult texture = renderer->LoadTexture({bytes, file.bytes.size()});
  if (!texture.ok()) return nullptr;
  return ConvertTextureToImage(*renderer, texture.texture);
}

namespace {

/// The reply of one image download, shared by the routine and the HTTP callback.
struct DownloadState {
  // Set after `response` is filled; the routine waits on it and the guard reads it to see whether
  // there is still something to cancel.
  bool done = false;
  tl::HttpResponse response;
};

/// Cancels the download when the routine ends before the reply (stopped, or its component destroyed).
struct DownloadGuard {
  tl::HttpClient* client = nullptr;
  tl::HttpRequestId id = 0;
  std::shared_ptr<DownloadState> state;
  ~DownloadGuard() {
    // After the reply there is nothing to cancel, and a client that is no longer the engine's must
    // not be called.
    if (client && !state->done && EngineHttpClient() == client) client->Cancel(id);
  }
};

}  // namespace

// The address and callback are taken by value because the routine is suspended between steps, when
// a caller's own objects may be gone. A routine that runs to its end calls the callback once, with
// a sprite or with false and null; one that is stopped while waiting does not call it.
tl::Routine NetworkManager::GetTextureRequest(std::string url, SpriteCallback callback, bool cache,
                                              float downloadDelayTime) {
  if (cache && CheckIsFileExists(url)) {
    if (auto sprite = ConvertFileToImage(url)) {
      callback(true, sprite);
      co_return;
    }
    // A cached file that does not decode (cut short, or replaced) is dropped and fetched again.
    std::error_code ignored;
    std::filesystem::remove(CacheFileOf(url), ignored);
    tl::Log::Warn("NetworkManager: a cached image did not decode; downloading it again");
  }
  // What the rest needs is copied now: the routine runs on the caller's component.
  const std::string cacheFolder = filePath;
  const std::string cacheFile = CacheFileOf(url);
  const long timeoutMs = 1000L * currentNetworkSO.textureTimeOut;

  // The delay comes after the cache lookup, so a cached image appears without waiting.
  if (downloadDelayTime > 0) co_await tl::WaitForSecondsRealtime(downloadDelayTime);

  // Checked before the client is touched, so a refused address causes no network traffic.
  if (!IsAcceptedServerUrl(url)) {
    tl::Log::Warn("NetworkManager: image address refused (https, or http on loopback only)");
    callback(false, nullptr);
    co_return;
  }
  tl::HttpClient* client = EngineHttpClient();
  if (!client) {
    tl::Log::Error("NetworkManager: no HTTP client is installed; the image cannot be downloaded");
    callback(false, nullptr);
    co_return;
  }
  auto state = std::make_shared<DownloadState>();
  tl::HttpRequest request;
  request.url = url;
  request.timeoutMs = timeoutMs;
  // Created before sending, so the guard is in place from the first moment the request exists. If
  // the routine is destroyed at the wait below, its destructor cancels the download.
  DownloadGuard guard{client, 0, state};
  // The handler holds the shared state and nothing of the routine or manager, so a reply that
  // comes after either has ended still writes to valid memory.
  guard.id = client->Send(std::move(request), [state](tl::HttpResponse&& reply) {
    state->response = std::move(reply);
    state->done = true;
  });
  // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
  const std::function<bool()> arrived = [state] { return state->done; };
  co_await tl::WaitUntil(arrived);

  const tl::HttpResponse& reply = state->response;
  // A reply can arrive and still be useless: a 404 page is refused here, before its bytes are
  // taken for an image.
  if (!reply.ok() || reply.status < 200 || reply.status > 299) {
    if (!reply.ok()) {
      tl::Log::Warn("Image download failed: ", tl::ToString(reply.error), " at ", AddressForLog(url));
    } else {
      tl::Log::Warn("Image download failed: HTTP ", reply.status, " from ", AddressForLog(url));
    }
    callback(false, nullptr);
    co_return;
  }
  tl::Renderer* renderer = EngineRenderer();
  if (!renderer) {
    tl::Log::Error("NetworkManager: no renderer is installed; the image cannot become a sprite");
    callback(false, nullptr);
    co_return;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply.body.data());
  tl::TextureResult texture = renderer->LoadTexture({bytes, reply.body.size()});
  // A decoding failure and a texture without a size both end as a null sprite and are reported in
  // the same way.
  std::shared_ptr<tl::Sprite> sprite = texture.ok() ? ConvertTextureToImage(*renderer, texture.texture) : nullptr;
  if (!sprite) {
    tl::Log::Warn("Image download failed: the data is not an image");
    callback(false, nullptr);
    co_return;
  }
  // The sprite is handed over before the disk is touched, so a slow or failed write does not hold
  // it back. A failed write is just logged, and the image is downloaded again next time.
  callback(true, sprite);
  // Only bytes that decoded are kept, and written whole or not at all.
  if (cache && !cacheFolder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(cacheFolder, error);
    const tl::FileStatus written = tl::WriteFileAtomic(cacheFile, reply.body);
    if (!written.ok()) tl::Log::Warn("NetworkManager: the image could not be cached: ", written.message);
  }
}
