#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "engine/net/http_client.hpp"
#include "engine/render/renderer.hpp"
#include "game/frame/hub_interfaces.hpp"
#include "game/net/network_session.hpp"
#include "game/net/network_so.hpp"
#include "game/net/network_ui.hpp"
#include "game/net/response_data.hpp"

namespace tl {
class Renderer;
struct Sprite;
}  // namespace tl

/// The one way to call the game server: form POSTs with the common fields and headers, a time-out,
/// the reply envelope read here (refused sessions, server errors, forced updates and maintenance get
/// popups of their own unless the caller handles errors itself), and every other reply handed to the
/// caller as a ResponseData. It also downloads images, with an on-disk cache.
///
/// Runs on the main thread. Requests go through the engine's HttpClient service, the popups and
/// overlays through `networkUi`, the device and session fields come from `networkSession`, and the
/// cache lives in the engine's DataFolder service.
class NetworkManager : public tl::Component, public IImageDownloader {
 public:
  static inline NetworkManager* instance = nullptr;

  using FormFields = std::map<std::string, std::string>;
  using ResponseCallback = std::function<void(const ResponseData&)>;
  /// What a locally made error reply stands for.
  enum class ErrorKind { Transport, Error };

  /// The remote-configuration endpoint, also the request whose refusal offers RETRY.
  static constexpr const char* kRemoteConfigEndpoint = "get_remoteconfig";
  static constexpr const char* kCacheFolder = "/downloadCache/";
  static constexpr int kDefaultTimeOut = 10;  // s

  NetworkManager() = default;
  explicit NetworkManager(NetworkSO settings) : currentNetworkSO(std::move(settings)) {}

  /// Base address of every game-server request; set from the remote configuration.
  std::string api_base_url;
  /// The image cache folder: the data folder + "/downloadCache/"; empty without a data folder.
  std::string filePath;
  NetworkSO currentNetworkSO;

  ServiceHook<INetworkUi> networkUi;
  ServiceHook<INetworkSession> networkSession;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Posts "get_remoteconfig" at the settings' base address (20 s, QUIT on failure).
  void GetRemoteConfigData(ResponseCallback callback);
  /// Takes the remote configuration's base address. Only http(s) is accepted, https unless the
  /// host is the loopback interface; anything else is refused (false) and the old value kept.
  bool UpdateConfigValues(const std::string& baseUrl);

  /// A request made before a session exists: app_ver, device_id and platform are added; errors show
  /// popups with QUIT. `delay` has no effect.
  void GetApiData_BeforeLogin(const std::string& endpoint, FormFields fields, ResponseCallback callback,
                              float delay = 0.f, int timeOut = kDefaultTimeOut);
  /// A request of the session: the session fields and the Authorization header are added.
  /// `ignoreError` hands every failure to the callback instead of a popup; `showQuitOnError` picks
  /// QUIT (true) or CANCEL (false) as the second button of the server-error popup. `delay` and
  /// `byPassUTBalance` have no effect.
  void GetApiData(const std::string& endpoint, FormFields fields, ResponseCallback callback, bool ignoreError = false,
                  float delay = 0.f, bool byPassUTBalance = false, int timeOut = kDefaultTimeOut,
                  bool showQuitOnError = true);
  /// The RETRY and CANCEL actions of the next request sent; they belong to that request only and end
  /// with its reply.
  void RegisterTimeOutErrorCallbacks(std::function<void()> retry, std::function<void()> cancel);

  /// Downloads an image as a sprite. With `cache`, a cached copy is used when it decodes (without
  /// waiting or network access) and a fresh download is cached. `downloadDelayTime` (s, real time)
  /// is waited before downloading. Calls back once: (true, sprite) or (false, null).
  tl::Routine GetTextureRequest(std::string url, SpriteCallback callback, bool cache, float downloadDelayTime) override;

  const std::string& GetCacheFilePath() const { return filePath; }
  /// Whether the cache holds a file for `url` (it may still fail to decode).
  bool CheckIsFileExists(const std::string& url) const;
  /// The MD5 digest of the exact bytes of `text` as 32 upper-case hexadecimal digits.
  static std::string CreateMD5(const std::string& text);
  /// The cached image of `url` as a sprite; null when it is missing or does not decode.
  std::shared_ptr<tl::Sprite> ConvertFileToImage(const std::string& url);
  /// A sprite over the whole of `texture` (owned by `renderer`, destroyed with the sprite), pivot
  /// at the centre.
  static std::shared_ptr<tl::Sprite> ConvertTextureToImage(tl::Renderer& renderer, tl::TextureHandle texture);

  /// A reply made up locally: status −1, {"msg": text}, no headers, marked as transport failure or error.
  static ResponseData GetErrorResponseData(const std::string& msg, ErrorKind kind);

  /// Requests sent by this manager that have not been answered yet.
  std::size_t PendingRequests() const { return inFlight_.size(); }

 private:
  struct Request;

  void StartRequest(std::shared_ptr<Request> request, FormFields fields, std::map<std::string, std::string> headers,
                    int timeOut);
  void OnReply(Request& request, tl::HttpResponse&& reply);
  /// `httpStatus`: the status of a reply that came without an envelope (0: no reply at all); a
  /// caller that ignores errors sees it as the response's status code.
  void HandleTransportFailure(Request& request, int httpStatus = 0);
  void HandleRefusedSession(Request& request, const std::string& msg);
  void HandleServerError(Request& request, const std::string& msg);
  /// The forced-update or maintenance switch of a reply; true when one of them stopped the reply.
  bool HandleAppConfig(Request& request, const nlohmann::json& appConfig, const std::string& msg);
  void HideOverlays();
  void ShowOverlay(int which);
  void AddDeviceFields(FormFields& fields) const;
  std::string CacheFileOf(const std::string& url) const;

  /// Actions registered for the next request.
  std::function<void()> retryAction, cancelAction;
  std::vector<std::shared_ptr<Request>> inFlight_;
};
