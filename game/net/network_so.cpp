/*
 * Turns the text of a settings file into a NetworkSO and fills the header map that requests send.
 * Load reads the bytes and hands them to FromJson, which fills a fresh object and returns it only
 * when each key it looks up is absent or passes its check. A caller thus gets complete settings or
 * none, and may pass a null `error`.
 */
#include "game/net/network_so.hpp"

#include <nlohmann/json.hpp>

#include "engine/storage/file_io.hpp"

std::map<std::string, std::string>& NetworkSO::getTokenHeaderDic() {
  dictTokenHeader.clear();
  dictTokenHeader["x-api-key"] = xApiKey;
  return dictTokenHeader;
}

std::optional<NetworkSO> NetworkSO::FromJson(const std::string& text, std::string* error) {
  // With exceptions switched off, malformed text parses to a discarded value, which is not an
  // object either and leaves by the same exit.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) {
    if (error) *error = "the network settings are not a JSON object";
    return std::nullopt;
  }
  NetworkSO so;
  auto readString = [&](const char* key, std::string& out) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  auto readInt = [&](const char* key, int& out, int min, int max) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_number_integer()) return false;
    // Compared while still wide, bounds included: 4294967296 is refused here instead of narrowing
    // to 0.
    const auto value = it->get<long long>();
    if (value < min || value > max) return false;
    out = static_cast<int>(value);
    return true;
  };
  int serverCode = static_cast<int>(so.appServerCode);
  const bool ok = readString("baseRemoteApiUrl", so.baseRemoteApiUrl) && readString("xApiKey", so.xApiKey) &&
                  readInt("appServerCode", serverCode, 0, 2) && readInt("appVersionCode", so.appVersionCode, 0, 1 << 30) &&
                  readInt("remoteConfigTimeOut", so.remoteConfigTimeOut, 1, 600) &&
                  readInt("textureTimeOut", so.textureTimeOut, 1, 600);
  if (!ok) {
    if (error) *error = "a network setting has the wrong type or is out of range";
    return std::nullopt;
  }
  so.appServerCode = static_cast<AppServerCode>(serverCode);
  return so;
}

std::optional<NetworkSO> NetworkSO::Load(const std::string& path, std::string* error) {
  tl::FileReadResult file = tl::ReadFile(path);
  if (!file.ok()) {
    if (error) *error = "cannot read " + path + ": " + file.status.message;
    return std::nullopt;
  }
  return FromJson(file.bytes, error);
}
