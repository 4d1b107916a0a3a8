#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

/// Which server family a build talks to; kept in the settings, read by no code.
enum class AppServerCode { P = 0, S = 1, D = 2 };

/// The network settings asset ("NetworkConfigSO"): where the remote configuration lives, the API key,
/// the app version sent as `app_ver` and the time-outs of the requests that do not pick their own.
class NetworkSO {
 public:
  /// Resource name of the settings file (a JSON object) in the build's resources.
  static constexpr const char* kResourceName = "NetworkConfigSO";

  std::string baseRemoteApiUrl;  ///< ends with "/"; "get_remoteconfig" is appended
  std::string xApiKey;           ///< sent as the header x-api-key
  AppServerCode appServerCode = AppServerCode::P;
  int appVersionCode = 0;
  int remoteConfigTimeOut = 20;  ///< s, the remote-configuration request
  int textureTimeOut = 30;       ///< s, one image download

  const std::string& GetRemoteApiUrl() const { return baseRemoteApiUrl; }
  AppServerCode GetAppServerCode() const { return appServerCode; }
  int GetAppVersionCode() const { return appVersionCode; }
  void SetAppVersionCode(int code) { appVersionCode = code; }

  /// Clears the shared header map, puts x-api-key = `xApiKey` in it and returns it. Requests copy it
  /// when they start, so the next request may refill it.
  std::map<std::string, std::string>& getTokenHeaderDic();

  /// Reads the settings from a JSON object; keys that are missing keep their defaults. Nothing, with
  /// the reason in `error`, when the text is not a JSON object or a key has the wrong type.
  static std::optional<NetworkSO> FromJson(const std::string& text, std::string* error);
  /// FromJson of the file at `path`.
  static std::optional<NetworkSO> Load(const std::string& path, std::string* error);

 private:
  std::map<std::string, std::string> dictTokenHeader;
};
