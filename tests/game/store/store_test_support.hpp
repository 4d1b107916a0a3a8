#pragma once
// The shipped lobby with its baked store panels, over a server scripted per endpoint.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/fake_http_client.hpp"
#include "engine/net/http_system.hpp"
#include "engine/render/null_renderer.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "game/services/ad_services.hpp"
#include "tests/game/screens/lobby_document.hpp"

namespace storetest {

/// Rewarded ads as a test scripts them.
struct ScriptedAds : IRewardedAds {
  bool available = true;
  bool reward = true;
  int shown = 0;
  bool CanShowRewardedAds() const override { return available; }
  void ShowRewardedAd(std::function<void(bool)> done) override {
    ++shown;
    done(reward);
  }
};

class StoreFixture : public lobbytest::ShippedLobbyFixture {
 protected:
  void SetUp() override {
    OpenEngine(renderer, "store/lobby-data");
    if (!lobbytest::StartBakedContent(*engine)) GTEST_SKIP() << "the build has no baked content";
    engine->EnsureModule<tl::HttpSystem>(*engine, client);
    client.responder = [this](const tl::HttpRequest& request) -> std::optional<tl::HttpResponse> {
      const std::string endpoint = request.url.substr(kBase.size());
      sent.push_back({endpoint, request.form});
      const auto it = replies.find(endpoint);
      if (it == replies.end() || it->second.empty()) return std::nullopt;  // held until the test answers
      nlohmann::json reply = it->second.front();
      if (it->second.size() > 1) it->second.erase(it->second.begin());
      if (reply == "fail") return tl::FakeHttpClient::Fail(tl::HttpError::CouldNotConnect);
      return tl::FakeHttpClient::Make(200, reply.dump());
    };
    LoadLobby(3);
    // In place of the shipped lobby's ad manager, which installs itself when the lobby loads.
    AdServices::rewarded = &ads;
    ASSERT_NE(NetworkManager::instance, nullptr);
    NetworkManager::instance->api_base_url = kBase;
    nav = ScreensManager::instance;
    nav->HideLoading();  // the start-up overlay, which the session flow would hide
    popup = PopupManager::instance;
    data = GameDataManager::instance;
    data->player_data().coin_balance = 500;
    data->player_data().energy = 3;
  }
  void TearDown() override {
    AdServices::rewarded = nullptr;
    ShippedLobbyFixture::TearDown();
  }

  void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }
  /// The values of `key` sent to `endpoint`, in order.
  std::vector<std::string> Sent(const std::string& endpoint, const std::string& key) const {
    std::vector<std::string> out;
    for (const auto& [e, form] : sent) {
      if (e != endpoint) continue;
      std::string value = "<none>";
      for (const auto& [k, v] : form) {
        if (k == key) value = v;
      }
      out.push_back(value);
    }
    return out;
  }
  int Requests(const std::string& endpoint) const {
    int n = 0;
    for (const auto& s : sent) n += s.first == endpoint ? 1 : 0;
    return n;
  }
  /// The toast or popup as the player reads it: "TITLE|message", or "" when none is up.
  std::string Popup() const {
    if (!popup->isActive()) return "";
    if (popup->tostBGObj->activeSelf()) return popup->toastTitleText->text + "|" + popup->toastMsgText->text;
    return popup->titleText->text + "|" + popup->msgText->text;
  }
  void PressBack() {
    input.BeginFrame();
    input.PressBackKey();
    engine->Tick();
  }

  static inline const std::string kBase = "http://127.0.0.1:9/";
  tl::NullRenderer renderer;
  tl::FakeHttpClient client;
  /// Replies per endpoint, used in turn (the last one stays); "fail" is no connection.
  std::map<std::string, std::vector<nlohmann::json>> replies;
  std::vector<std::pair<std::string, tl::HttpFields>> sent;
  ScriptedAds ads;
  ScreensManager* nav = nullptr;
  PopupManager* popup = nullptr;
  GameDataManager* data = nullptr;
};

}  // namespace storetest
