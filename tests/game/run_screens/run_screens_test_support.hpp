#pragma once
// What the run screens' tests share: the shipped documents and a server scripted per endpoint.
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.hpp"
#include "engine/net/fake_http_client.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/net/network_manager.hpp"
#include "tests/game/net/network_test_support.hpp"

namespace runscreens_testing {

/// A shipped document; the prefabs it nests are found by path, as the app finds them.
inline nlohmann::json ReadDocument(const std::string& relative) {
  static const bool nested = tl::PrefabLibrary::Instance().AddFolder(std::string(TL_SOURCE_DIR) + "/content/resources") > 0;
  (void)nested;
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/content/resources/" + relative);
  return nlohmann::json::parse(in, nullptr, false);
}

/// The managers a run's screens call: the hub, the player data and a network manager whose popups
/// and session are the given fakes.
struct Managers {
  GameManager* hub = nullptr;
  GameDataManager* data = nullptr;
  NetworkManager* net = nullptr;
};
inline Managers AddManagers(nettest::RecordingNetworkUi& ui, nettest::FakeNetworkSession& session) {
  Managers m;
  tl::GameObject* managers = tl::CreateGameObject("Managers");
  m.hub = managers->AddComponent<GameManager>();
  m.data = managers->AddComponent<GameDataManager>();
  m.net = tl::CreateGameObject("NetworkManager")->AddComponent<NetworkManager>();
  m.net->api_base_url = "https://api.test/";
  m.net->networkUi.Set(&ui);
  m.net->networkSession.Set(&session);
  return m;
}

/// A 1280×720 canvas and its screen holder, both inactive until the test has put its screens in.
struct ScreenCanvas {
  tl::GameObject* canvas = nullptr;
  tl::GameObject* holder = nullptr;
};
inline ScreenCanvas AddScreenCanvas() {
  ScreenCanvas c;
  c.canvas = tl::CreateGameObject("Canvas");
  c.canvas->ReplaceTransform(std::make_unique<tl::RectTransform>());
  c.canvas->AddComponent<tl::Canvas>()->referenceResolution = {1280.f, 720.f};
  c.canvas->SetActive(false);
  c.holder = tl::CreateGameObject("Screens", c.canvas->transform());
  c.holder->ReplaceTransform(std::make_unique<tl::RectTransform>());
  c.holder->SetActive(false);
  return c;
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
