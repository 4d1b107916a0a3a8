#pragma once
// Doubles and a headless frame for the REST client's tests.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/net/http_client.hpp"
#include "engine/net/http_system.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/network_session.hpp"
#include "game/net/network_ui.hpp"

namespace nettest {

/// One popup as the REST client asked for it.
struct Popup {
  std::string msg, title, yesText, noText;
  bool showCloseButton = false;
  std::function<void()> yes, no, close;
  bool canTakeDeviceBack = false;

  /// "TITLE|message|YES|NO|back" (back = whether the back key may close it).
  std::string Summary() const {
    return title + "|" + msg + "|" + yesText + "|" + noText + (showCloseButton ? "|close" : "") +
           (canTakeDeviceBack ? "|back" : "|noback");
  }
};

/// Records what the REST client shows, in order, and keeps the loading state like the screens do.
class RecordingNetworkUi : public INetworkUi {
 public:
  void ShowPopup(const std::string& msg, const std::string& title, const std::string& yesText,
                 const std::string& noText, bool showCloseButton, std::function<void()> yes, std::function<void()> no,
                 std::function<void()> close, bool canTakeDeviceBack) override {
    popups.push_back({msg, title, yesText, noText, showCloseButton, std::move(yes), std::move(no), std::move(close),
                      canTakeDeviceBack});
    calls.push_back("popup " + popups.back().Summary());
  }
  void UpdateTimerMessage_Maintenance(bool inDays, int time) override {
    calls.push_back(std::string("maintenance ") + (inDays ? "days " : "seconds ") + std::to_string(time));
  }
  void ShowLoading(bool isMiniLoading, const std::string&) override {
    loading = isMiniLoading ? 1 : 2;
    calls.push_back(isMiniLoading ? "show mini" : "show full");
  }
  void HideLoading() override {
    loading = 0;
    calls.push_back("hide");
  }
  int GetMiniOrFullLoadingShowing() const override { return loading; }
  void RelaunchAPI(bool clearData) override { calls.push_back(clearData ? "relaunch clear" : "relaunch keep"); }
  void QuitApplication() override { calls.push_back("quit"); }

  const Popup& last() const { return popups.back(); }

  int loading = 0;
  std::vector<Popup> popups;
  std::vector<std::string> calls;
};

/// The session fields, set by the test.
class FakeNetworkSession : public INetworkSession {
 public:
  std::string Device_Id() const override { return deviceId; }
  int PlatFormCode() const override { return 1; }
  std::string EmailId() const override { return email; }
  std::string Gid() const override { return aid; }
  std::string Token() const override { return token; }
  void SetCanShowAdsToThisUser(bool canShow) override { canShowAds = canShow; }

  std::string deviceId = "device-1";
  std::string email, aid, token;
  std::optional<bool> canShowAds;
};

/// A headless engine with a lobby scene, an HTTP client in the frame and a NetworkManager wired to
/// recording doubles.
class NetworkFrame {
 public:
  NetworkFrame(tl::HttpClient& client, NetworkSO settings) : http(engine, client) {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    tl::GameObject* object = tl::CreateGameObject("NetworkManager");
    net = object->AddComponent<NetworkManager>(std::move(settings));
    net->networkUi.Set(&ui);
    net->networkSession.Set(&session);
  }
  ~NetworkFrame() { engine.Shutdown(); }

  tl::Engine engine;
  tl::HttpSystem http;
  RecordingNetworkUi ui;
  FakeNetworkSession session;
  NetworkManager* net = nullptr;
};

/// What a callback received, in one line: "ok 200", "timeout -1 <msg>", "error -1 <msg>".
inline std::string Describe(const ResponseData& r) {
  const std::string kind = r.isTimeOut ? "timeout" : r.isError ? "error" : "ok";
  std::string out = kind + " " + std::to_string(r.statusCode);
  if (r.isTimeOut || r.isError) out += " " + r.jObject.value("msg", std::string("<no msg>"));
  return out;
}

}  // namespace nettest
