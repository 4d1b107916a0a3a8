#pragma once
// What the run screens' tests share: the shipped documents and a server scripted per endpoint.
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/fake_http_client.hpp"
#include "engine/prefab/prefab_document.hpp"

namespace runscreens_testing {

/// A shipped document; the prefabs it nests are found by path, as the app finds them.
inline nlohmann::json ReadDocument(const std::string& relative) {
  static const bool nested = tl::PrefabLibrary::Instance().AddFolder(std::string(TL_SOURCE_DIR) + "/content/resources") > 0;
  (void)nested;
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/content/resources/" + relative);
  return nlohmann::json::parse(in, nullptr, false);
}

/// One reply per endpoint ("fail", or none, is no connection); records what was sent.
struct ScriptedServer {
  std::map<std::string, nlohmann::json> replies;
  std::vector<std::string> endpoints;
  std::map<std::string, tl::HttpFields> forms;

  void Attach(tl::FakeHttpClient& client) {
    client.responder = [this](const tl::HttpRequest& request) -> std::optional<tl::HttpResponse> {
      const std::string endpoint = request.url.substr(request.url.find_last_of('/') + 1);
      endpoints.push_back(endpoint);
      forms[endpoint] = request.form;
      const auto it = replies.find(endpoint);
      if (it == replies.end() || it->second == "fail") return tl::FakeHttpClient::Fail(tl::HttpError::CouldNotConnect);
      return tl::FakeHttpClient::Make(200, it->second.dump());
    };
  }
  /// The last value of `key` sent to `endpoint`, or "<none>".
  std::string Form(const std::string& endpoint, const std::string& key) {
    for (const auto& [k, v] : forms[endpoint]) {
      if (k == key) return v;
    }
    return "<none>";
  }
};

}  // namespace runscreens_testing
