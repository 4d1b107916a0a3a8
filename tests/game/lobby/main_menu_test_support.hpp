/*
 * Assembles the whole lobby in the fixture's constructor: services first, then the hub, player
 * data and REST client, then a canvas that stays inactive until its screens, popup and navigator
 * are in place. A test sets the character, shows the menu through the navigator and advances time
 * in frames. It then reads the outcome from the toast text, the analytics events, the requests
 * sent and the recorded relaunches. The destructor shuts the engine down and resets the shared
 * hooks and analytics flag for the next test.
 */
#pragma once
// A headless lobby around the main menu document: the real navigator, popup panel, REST client (over
// a fake HTTP client), hub and player data, with stand-in screens for the ones the menu opens.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/net/fake_http_client.hpp"
#include "engine/net/http_system.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/recording_analytics_sink.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/main_menu_hooks.hpp"
#include "game/lobby/ui_controller.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "tests/game/net/network_test_support.hpp"

namespace menu_testing {

// Reads from the source tree, so tests see the shipped documents. Exceptions are off: a missing or
// malformed file gives a discarded JSON value instead of a throw.
inline nlohmann::json ReadDocument(const std::string& relative) {
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/content/resources/" + relative);
  return nlohmann::json::parse(in, nullptr, false);
}

/// A screen the menu opens; records the messages it is sent.
class StandInScreen : public Screen_Base {
 public:
  // Holds only the latest message; a second one replaces the first.
  ScreenMessage lastMessage;
  void OnReceiveMessage(const ScreenMessage& params) override { lastMessage = params; }
};

class MainMenuFixture : public ::testing::Test {
 protected:
  MainMenuFixture() : tweens(engine), http(engine, client) {
    // Preferences and hooks outlive a single fixture, so what an earlier test left is cleared
    // before any component exists to read it.
    tl::PlayerPrefs::DeleteAll();
    MainMenuHooks::Reset();
    tl::Analytics::SetReady(true);
    engine.SetService(&input);
    engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    // The game scene brings its run screen, as the run's own scene does.
    engine.scenes().RegisterScene("game", 1, [](tl::Scene&) {
      tl::GameObject* hud = tl::CreateGameObject("InGameUI");
      // Inactive while the component is added, so the screen already has its name when activation
      // wakes it.
      hud->SetActive(false);
      hud->AddComponent<StandInScreen>()->_screenName = ScreenName::InGameUIScreen;
      hud->SetActive(true);
    });
    engine.scenes().LoadScene("lobby");

    tl::GameObject* managers = tl::CreateGameObject("Managers");
    hub = managers->AddComponent<GameManager>();
    data = managers->AddComponent<GameDataManager>();
    tl::GameObject* netObject = tl::CreateGameObject("NetworkManager");
    net = netObject->AddComponent<NetworkManager>();
    // Requests end at the fake client, so this address only forms the front of the URLs that tests
    // look at.
    net->api_base_url = "http://127.0.0.1:9/";
    net->networkUi.Set(&netUi);
    net->networkSession.Set(&session);

    tl::GameObject* canvasObject = tl::CreateGameObject("Canvas");
    canvasObject->ReplaceTransform(std::make_unique<tl::RectTransform>());
    auto* canvas = canvasObject->AddComponent<tl::Canvas>();
    canvas->scaleMode = tl::CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1280.f, 720.f};
    // Kept off until everything below is attached, so the navigator does not wake before its
    // holder and relaunch callback are set.
    canvasObject->SetActive(false);
    tl::GameObject* holder = tl::CreateGameObject("Screens", canvasObject->transform());
    auto* holderRect = static_cast<tl::RectTransform*>(holder->ReplaceTransform(std::make_unique<tl::RectTransform>()));
    // Anchors at opposite corners with no extra size make the holder fill the canvas.
    holderRect->SetAnchors({0.f, 0.f}, {1.f, 1.f});
    holderRect->SetSizeDelta({0.f, 0.f});
    // Switched off separately, so activating the canvas does not by itself activate the screens
    // inside; the navigator is handed the holder instead.
    holder->SetActive(false);
    for (ScreenName name : {ScreenName::ProfileScreen, ScreenName::RankingScreen, ScreenName::UpgradeScreen,
                            ScreenName::SettingScreen, ScreenName::MissionsScreen, ScreenName::ShareScreen,
                            ScreenName::ShopScreen, ScreenName::NameEditScreen}) {
      auto* screen = tl::CreateGameObject(std::string(ToString(name)), holder->transform())->AddComponent<StandInScreen>();
      screen->_screenName = name;
    }
    std::vector<std::string> errors;
    tl::GameObject* menuObject = tl::Instantiate(ReadDocument("prefabs/screens/main_menu.json"), holder->transform(), &errors);
    // The message is evaluated only when the expectation fails, so front() is not reached with an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    tl::Instantiate(ReadDocument("prefabs/ui/popup.json"), canvasObject->transform(), &errors);
    navigator = canvasObject->AddComponent<ScreensManager>();
    navigator->screensHolder = holder;
    // Records the request instead of restarting the session, which would tear down the lobby under
    // test.
    navigator->relaunchSession = [this](bool clear) { relaunches.push_back(clear ? "clear" : "keep"); };
    canvasObject->SetActive(true);
    menu = menuObject->GetComponent<UIController>();
    popup = PopupManager::instance;
    engine.Tick();
  }
  ~MainMenuFixture() override {
    // Runs while the session, network UI and relaunch list that the scene points to still exist,
    // as members are destroyed only after this body.
    engine.Shutdown();
    MainMenuHooks::Reset();
    tl::Analytics::SetReady(false);
  }

  void Frames(int n) {
    // Ticks before beginning the next input frame, so input a test feeds in beforehand reaches the
    // first tick.
    for (int i = 0; i < n; ++i) {
      engine.Tick();
      input.BeginFrame();
    }
  }
  // Counts 60 frames to a second and rounds to the nearest: 0.33f gives 19.8, plus 0.5, cut to 20.
  void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }

  void SetCharacter(int energy, int damage) {
    data->char_details.unit_id = "nt-7";
    data->char_details.unit_type = 1;
    data->char_details.attr.energy = energy;
    data->char_details.attr.damage = damage;
  }
  void ShowMenu() {
    navigator->ShowScreen(ScreenName::MainMenu);
    Frames(1);
  }
  /// The toast as the player sees it: "TITLE|message|buttons" or "" when none is up.
  std::string Toast() const {
    // The panel also serves ordinary popups, so the toast part must be active as well as the
    // panel.
    if (!popup->isActive() || !popup->tostBGObj->activeSelf()) return "";
    return popup->toastTitleText->text + "|" + popup->toastMsgText->text + "|" +
           (popup->toastBtnObj->activeSelf() ? popup->tostYesText->text + "/" + popup->tostNoText->text : "no buttons");
  }
  /// Presses a toast button (or the back key's close) and lets the panel slide out.
  void CloseToast(char how) {
    // Any other letter presses nothing and only lets the second pass.
    if (how == 'y') popup->OnClick_Yes();
    if (how == 'n') popup->OnClick_No();
    if (how == 'b') popup->OnClick_Close();
    Seconds(1.f);
  }
  std::vector<std::string> Analytics() const {
    std::vector<std::string> out;
    for (const auto& e : analytics.events) out.push_back(e.name + "/" + e.paramName + "/" + e.value);
    return out;
  }
  /// The get_surf requests sent so far.
  int SurfRequests() const {
    int n = 0;
    // Matches the end of the URL, so the base address does not matter, but a URL with a query
    // after the name would not count.
    for (const auto& r : client.sent()) n += r.url.ends_with("get_surf") ? 1 : 0;
    return n;
  }

  // Declaration order matters: tweens and http are built from the engine, and http also from the
  // client, so those come first and are destroyed last.
  tl::Engine engine;
  tl::TweenSystem tweens;
  tl::FakeHttpClient client;
  tl::HttpSystem http;
  tl::Input input;
  tl::RecordingAnalyticsSink analytics;
  nettest::RecordingNetworkUi netUi;
  nettest::FakeNetworkSession session;
  std::vector<std::string> relaunches;
  GameManager* hub = nullptr;
  GameDataManager* data = nullptr;
  NetworkManager* net = nullptr;
  ScreensManager* navigator = nullptr;
  PopupManager* popup = nullptr;
  UIController* menu = nullptr;
};

}  // namespace menu_testing
