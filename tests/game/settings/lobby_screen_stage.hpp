/*
 * Sets up a complete lobby around one screen, so that a test can drive it by navigation and
 * clicks. The constructor first installs the fakes and an empty data folder, then creates the
 * managers, and then builds the canvas while it is switched off. Only when the screens, the popup
 * and the navigator are wired does it switch the canvas on, tick once and show the main menu.
 * Tests script the server or fill in the player, navigate, and let time pass with Seconds. The
 * destructor shuts the engine down before it takes the fakes away.
 */
#pragma once
// A lobby screen from its shipped document over the real navigator, popup and REST client, with a
// server scripted per endpoint and a plain screen under it as the main menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/net/fake_http_client.hpp"
#include "engine/net/http_system.hpp"
#include "engine/platform/fake_app_host.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "tests/game/net/network_test_support.hpp"
#include "tests/game/run_screens/run_screens_test_support.hpp"

namespace lobbystage {

class LobbyScreenStage : public ::testing::Test {
 protected:
  /// Builds the stage with the screen document at `prefab` (under content/resources) loaded.
  explicit LobbyScreenStage(const std::string& prefab) : tweens(engine), http(engine, client) {
    // Preferences are shared by the whole process, so keys from an earlier test would otherwise
    // show up in this one.
    tl::PlayerPrefs::DeleteAll();
    tl::DeviceInfo::Install(&device);
    tl::AppHost::Install(&host);
    // One folder per suite and test name, so tests do not share files; it is emptied here at the
    // start, and what a test wrote stays on disk after the run.
    const std::filesystem::path data = std::filesystem::path(TL_BINARY_DIR) / "test-output" / "lobby-screens" /
                                       ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() /
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    folder = std::move(tl::DataFolder::Open(data.string()).folder);
    // The engine gets the address of the folder held by the member, so the folder has to be moved
    // there first.
    engine.SetService<tl::DataFolder>(&*folder);
    engine.SetService(&input);
    engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    engine.scenes().LoadScene("lobby");

    tl::GameObject* managers = tl::CreateGameObject("Managers");
    hub = managers->AddComponent<GameManager>();
    // Needs `this->` because the local path above has the same name as the member.
    this->data = managers->AddComponent<GameDataManager>();
    net = tl::CreateGameObject("NetworkManager")->AddComponent<NetworkManager>();
    net->api_base_url = "https://api.test/";
    net->networkUi.Set(&netUi);
    net->networkSession.Set(&session);
    server.Attach(client);

    tl::GameObject* canvasObject = tl::CreateGameObject("Canvas");
    canvasObject->ReplaceTransform(std::make_unique<tl::RectTransform>());
    canvasObject->AddComponent<tl::Canvas>()->referenceResolution = {1280.f, 720.f};
    // Off while it is being filled, so that nothing on it starts before the navigator has its
    // holder and its relaunch callback.
    canvasObject->SetActive(false);
    tl::GameObject* holder = tl::CreateGameObject("Screens", canvasObject->transform());
    holder->ReplaceTransform(std::make_unique<tl::RectTransform>());
    holder->SetActive(false);
    // Plain screens where the lobby's own would be, so the navigation to them can be seen.
    for (const auto& [name, id] : {std::pair{"MainMenu", ScreenName::MainMenu}, std::pair{"LoginScreen", ScreenName::LoginScreen},
                                   std::pair{"VerifyAccount", ScreenName::VerifyAccount}}) {
      tl::GameObject* plain = tl::CreateGameObject(name, holder->transform());
      plain->ReplaceTransform(std::make_unique<tl::RectTransform>());
      plain->AddComponent<Screen_Base>()->_screenName = id;
    }
    std::vector<std::string> errors;
    // The screen goes under the holder beside the plain ones, while the popup below goes directly
    // on the canvas.
    screenObject = tl::Instantiate(runscreens_testing::ReadDocument(prefab), holder->transform(), &errors);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    tl::Instantiate(runscreens_testing::ReadDocument("prefabs/ui/popup.json"), canvasObject->transform(), &errors);
    navigator = canvasObject->AddComponent<ScreensManager>();
    navigator->screensHolder = holder;
    // Writes down the request and its clear-data flag, so the stage lives on after a sign-out and
    // the test can look at it.
    navigator->relaunchSession = [this](bool clearData) { relaunches.push_back(clearData); };
    canvasObject->SetActive(true);
    popup = PopupManager::instance;
    engine.Tick();
    navigator->ShowScreen(ScreenName::MainMenu);
    Seconds(0.1f);
  }
  ~LobbyScreenStage() override {
    // Runs while the fakes are still installed, so components can still ask for the device or host
    // as they go down. The installed pointers are then cleared before the members they point to
    // are destroyed.
    engine.Shutdown();
    tl::AppHost::Install(nullptr);
    tl::DeviceInfo::Install(nullptr);
  }

  void Seconds(float s) {
    // Counts frames at 60 per second. Adding 0.5 rounds to the nearest frame, so 0.1 s is 6 frames
    // and 0.6 s is 36, even if the float product falls just short.
    for (int i = 0; i < static_cast<int>(s * 60.f + 0.5f); ++i) {
      engine.Tick();
      // Comes after the tick, so input given before the call is still there for the first frame.
      input.BeginFrame();
    }
  }
  /// The toast shown now as "title|message", or "" when none is up.
  std::string Toast() const {
    // The popup can also be active with another panel, such as the account one, so the toast's own
    // object is checked too.
    if (!popup->isActive() || !popup->tostBGObj->activeSelf()) return "";
    return popup->toastTitleText->text + "|" + popup->toastMsgText->text;
  }
  // A guest differs only in the flag and the empty mail address; nickname and id are the same for
  // both.
  void SignIn(bool guest) {
    Player_Details& player = data->player_data();
    player.guestUser = guest;
    player.nickname = "Kai";
    player._emailId = guest ? "" : "kai@example.com";
    player._orvaleId = "aid-42";
  }

  tl::Engine engine;
  tl::TweenSystem tweens;
  tl::FakeHttpClient client;
  tl::HttpSystem http;
  tl::Input input;
  tl::FakeDeviceInfo device;
  tl::FakeAppHost host;
  std::optional<tl::DataFolder> folder;
  nettest::RecordingNetworkUi netUi;
  nettest::FakeNetworkSession session;
  runscreens_testing::ScriptedServer server;
  std::vector<bool> relaunches;
  GameManager* hub = nullptr;
  GameDataManager* data = nullptr;
  NetworkManager* net = nullptr;
  ScreensManager* navigator = nullptr;
  PopupManager* popup = nullptr;
  tl::GameObject* screenObject = nullptr;
};

}  // namespace lobbystage
