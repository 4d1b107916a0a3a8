#pragma once
// A headless lobby for the login screen: the real navigator (recording the session flow), the popup
// panel with just enough parts to read and press, the player data, the hub, the event timer, the
// REST client over any HTTP client, and the login screen built from its prefab document.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/net/http_system.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/fake_app_host.hpp"
#include "engine/platform/recording_analytics_sink.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "game/frame/event_timer.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/login_screen.hpp"
#include "game/lobby/login_session_flow.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"

namespace logintest {

/// The navigator with the session flow's after-login step recorded instead of run.
class RecordingNavigator : public ScreensManager {
 public:
  void ProceedAfterLogin() override {
    if (log) log->push_back("proceed");
  }
  std::vector<std::string>* log = nullptr;
};

/// A loading overlay that records being shown and hidden.
class RecordingOverlay : public Screen_Base {
 public:
  void Show() override {
    if (log) log->push_back(_screenName == ScreenName::MiniLoadingScreen ? "show mini" : "show full");
    Screen_Base::Show();
  }
  void Hide(std::function<void()> done) override {
    if (log) log->push_back(_screenName == ScreenName::MiniLoadingScreen ? "hide mini" : "hide full");
    Screen_Base::Hide(std::move(done));
  }
  std::vector<std::string>* log = nullptr;
};

/// The session fields the REST client sends, read from the player data as the game does.
class PlayerDataSession : public INetworkSession {
 public:
  std::string Device_Id() const override { return "device-login-1"; }
  int PlatFormCode() const override { return 1; }
  std::string EmailId() const override { return Data() ? Data()->EmailId() : ""; }
  std::string Gid() const override { return Data() ? Data()->Gid() : ""; }
  std::string Token() const override { return Data() ? Data()->Token() : ""; }
  void SetCanShowAdsToThisUser(bool) override {}

 private:
  static const GameDataManager* Data() { return GameDataManager::instance; }
};

inline nlohmann::json LoginPrefab() {
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/content/resources/prefabs/screens/login_screen.json");
  return nlohmann::json::parse(in, nullptr, false);
}

inline tl::RectTransform* AddRect(const std::string& name, tl::Transform* parent) {
  tl::GameObject* go = tl::CreateGameObject(name, parent);
  return static_cast<tl::RectTransform*>(go->ReplaceTransform(std::make_unique<tl::RectTransform>()));
}

inline tl::RectTransform* Stretched(tl::RectTransform* rect) {
  rect->SetAnchors({0.f, 0.f}, {1.f, 1.f});
  rect->SetSizeDelta({0.f, 0.f});
  return rect;
}

/// The lobby around the login screen. The HTTP client is the test's (a fake or curl).
class LoginLobby {
 public:
  static constexpr float kFrame = 1.f / 60.f;  // s

  LoginLobby(tl::HttpClient& client, NetworkSO settings, const std::string& apiBaseUrl)
      : tweens(engine), http(engine, client) {
    tl::PlayerPrefs::DeleteAll();
    tl::Analytics::SetReady(true);
    tl::AppHost::Install(&host);
    engine.SetService(&input);
    engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    engine.scenes().LoadScene("lobby");

    tl::CreateGameObject("GameManager")->AddComponent<GameManager>();
    tl::CreateGameObject("GameDataManager")->AddComponent<GameDataManager>();
    tl::CreateGameObject("EventTimer")->AddComponent<EventTimer>();
    net = tl::CreateGameObject("NetworkManager")->AddComponent<NetworkManager>(std::move(settings));
    net->api_base_url = apiBaseUrl;
    net->networkSession.Set(&session);

    tl::GameObject* canvasObject = tl::CreateGameObject("Canvas");
    canvas = canvasObject->AddComponent<tl::Canvas>();
    canvas->scaleMode = tl::CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1280.f, 720.f};
    canvas->matchWidthOrHeight = 1.f;

    BuildPopup(canvasObject->transform());

    tl::GameObject* managerObject = Stretched(AddRect("Screens", canvasObject->transform()))->gameObject();
    managerObject->SetActive(false);
    tl::RectTransform* holder = Stretched(AddRect("Holder", managerObject->transform()));
    holder->gameObject()->SetActive(false);
    navigator = managerObject->AddComponent<RecordingNavigator>();
    navigator->log = &log;
    navigator->screensHolder = holder->gameObject();
    navigator->relaunchSession = [this](bool clear) { log.push_back(clear ? "relaunch clear" : "relaunch keep"); };
    for (ScreenName name : {ScreenName::LoadingScreen, ScreenName::MiniLoadingScreen}) {
      auto* overlay = tl::CreateGameObject(std::string(ToString(name)), holder)->AddComponent<RecordingOverlay>();
      overlay->_screenName = name;
      overlay->log = &log;
    }
    std::vector<std::string> errors;
    tl::GameObject* screenObject = tl::Instantiate(LoginPrefab(), holder, &errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    screen = screenObject ? screenObject->GetComponent<LoginScreen>() : nullptr;

    managerObject->SetActive(true);
    navigator->HideLoading();  // the navigator opens the full overlay when it is created
    Frames(1);
    log.clear();
  }
  ~LoginLobby() {
    engine.Shutdown();
    tl::AppHost::Install(nullptr);
    tl::Analytics::SetReady(false);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      input.BeginFrame();
      engine.Tick(kFrame);
    }
  }
  /// Runs frames for `seconds` of manual-clock time.
  void Run(float seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5f)); }
  void PressBack() {
    input.BeginFrame();
    input.PressBackKey();
    engine.Tick(kFrame);
  }

  /// Shows the login screen through the navigator and lets its slides settle.
  void ShowLogin() {
    navigator->ShowScreen(ScreenName::LoginScreen);
    Run(1.2f);
  }

  // The popup panel as the player sees it.
  std::string PopupSummary() const {
    return popup->titleText->text + "|" + popup->msgText->text + "|" + popup->yesButtonText->text + "|" +
           (popup->noBtnObj->activeSelf() ? popup->noButtonText->text : "") +
           (popup->canTakeDeviceBack ? "|back" : "|noback");
  }
  std::string ToastSummary() const {
    return popup->toastTitleText->text + "|" + popup->toastMsgText->text + "|" +
           (popup->toastBtnObj->activeSelf() ? "button" : "no button");
  }
  /// Presses a button of the popup (or toast) and lets it slide out, which runs its action.
  void PressPopup(bool yes) {
    yes ? popup->OnClick_Yes() : popup->OnClick_No();
    Run(0.6f);
  }

  std::vector<std::string> AnalyticsLines() const {
    std::vector<std::string> out;
    for (const auto& e : analytics.events) out.push_back(e.name + "/" + e.paramName + "/" + e.value);
    return out;
  }

  tl::Engine engine;
  tl::TweenSystem tweens;
  tl::HttpSystem http;
  tl::Input input;
  tl::FakeAppHost host;
  tl::RecordingAnalyticsSink analytics;
  PlayerDataSession session;
  std::vector<std::string> log;
  NetworkManager* net = nullptr;
  tl::Canvas* canvas = nullptr;
  RecordingNavigator* navigator = nullptr;
  PopupManager* popup = nullptr;
  LoginScreen* screen = nullptr;

 private:
  tl::Text* AddText(const std::string& name, tl::Transform* parent) {
    return AddRect(name, parent)->gameObject()->AddComponent<tl::Text>();
  }
  void BuildPopup(tl::Transform* parent) {
    tl::RectTransform* root = AddRect("Popup", parent);
    tl::RectTransform* pop = AddRect("PopBG", root);
    tl::RectTransform* toast = AddRect("ToastBG", root);
    tl::GameObject* noButton = AddRect("No", pop)->gameObject();
    tl::GameObject* toastButtons = AddRect("ToastButtons", toast)->gameObject();
    auto* p = root->gameObject()->AddComponent<PopupManager>();
    p->popBGRect = pop;
    p->titleText = AddText("Title", pop);
    p->msgText = AddText("Msg", pop);
    p->yesButtonText = AddText("YesText", pop);
    p->noButtonText = AddText("NoText", pop);
    p->noBtnObj = noButton;
    p->toastBGRect = toast;
    p->tostBGObj = toast->gameObject();
    p->toastBtnObj = toastButtons;
    p->toastMsgText = AddText("ToastMsg", toast);
    p->toastTitleText = AddText("ToastTitle", toast);
    p->tostYesText = AddText("ToastYes", toast);
    p->tostNoText = AddText("ToastNo", toast);
    popup = p;
  }
};

}  // namespace logintest
