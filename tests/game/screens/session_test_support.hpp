#pragma once
// A headless lobby for the session flow: the real navigator (its popups recorded), the hub, the
// player data in a throw-away data folder, the REST client over any HTTP client, screens that record
// what they are shown, and a character presenter that builds at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/net/http_system.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/screens_manager.hpp"

namespace session_testing {

inline std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : " ") + s;
  return out;
}

/// A data folder of its own, removed at the end.
struct TempFolder {
  TempFolder() {
    char pattern[] = "/tmp/tl-session-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

struct Popup {
  std::string msg, title, yesText, noText;
  std::function<void()> yes, no;
  bool canTakeDeviceBack = false;
  std::string Summary() const {
    return title + "|" + msg + "|" + yesText + "|" + noText + (canTakeDeviceBack ? "|back" : "|noback");
  }
};

/// The navigator with its popups and the quit recorded instead of shown.
class RecordingNavigator : public ScreensManager {
 public:
  void ShowPopup(const std::string& msg, const std::string& title, const std::string& yesText,
                 const std::string& noText, bool, std::function<void()> yes, std::function<void()> no,
                 std::function<void()>, bool canTakeDeviceBack) override {
    popups.push_back({msg, title, yesText, noText, std::move(yes), std::move(no), canTakeDeviceBack});
  }
  void UpdateTimerMessage_Maintenance(bool, int) override {}
  void QuitApplication() override { quits += 1; }

  std::vector<Popup> popups;
  int quits = 0;
};

/// A screen that records the messages it is sent and how often it was shown.
class RecordingScreen : public Screen_Base {
 public:
  void Show() override {
    shows += 1;
    Screen_Base::Show();
  }
  void OnReceiveMessage(const ScreenMessage& params) override {
    if (const bool* flag = params.empty() ? nullptr : std::any_cast<bool>(&params[0])) messages.push_back(*flag);
  }
  int shows = 0;
  std::vector<bool> messages;
};

/// Builds every character at once and remembers which.
class InstantPresenter : public ICharacterPresenter {
 public:
  void CreatePlayer(const CharDetails& details, tl::Transform*, std::function<void(bool)> callback) override {
    built.push_back(details.unit_id);
    if (!character) character = tl::CreateGameObject("LobbyCharacter");
    callback(true);
  }
  tl::GameObject* characterObj() const override { return character; }
  void ToggleCharacterOnPause(bool) override {}

  std::vector<std::string> built;
  tl::GameObject* character = nullptr;
};

/// The lobby around the navigator. The data folder outlives it, so a second lobby over the same
/// folder is the app started again.
class SessionLobby {
 public:
  SessionLobby(tl::HttpClient& client, NetworkSO settings, const std::string& dataDir)
      : tweens(engine), http(engine, client) {
    tl::PlayerPrefs::DeleteAll();
    engine.SetService(&input);
    auto opened = tl::DataFolder::Open(dataDir);
    EXPECT_TRUE(opened.ok());
    folder = *opened.folder;
    engine.SetService<tl::DataFolder>(&*folder);
    engine.scenes().RegisterScene("lobby", ScreensManager::kLobbySceneBuildIndex, [](tl::Scene&) {});
    engine.scenes().RegisterScene("game", ScreensManager::kGameSceneBuildIndex, [](tl::Scene&) {});
    engine.scenes().LoadScene("lobby");

    hub = tl::CreateGameObject("GameManager")->AddComponent<GameManager>();
    hub->selectedCharcMakerNAnim.Set(&presenter);
    data = tl::CreateGameObject("GameDataManager")->AddComponent<GameDataManager>();
    net = tl::CreateGameObject("NetworkManager")->AddComponent<NetworkManager>(std::move(settings));

    tl::GameObject* managerObject = tl::CreateGameObject("Screens");
    managerObject->SetActive(false);
    tl::GameObject* holder = tl::CreateGameObject("Holder", managerObject->transform());
    holder->SetActive(false);
    navigator = managerObject->AddComponent<RecordingNavigator>();
    navigator->screensHolder = holder;
    navigator->startSessionFlow = true;
    for (ScreenName name : {ScreenName::LoginScreen, ScreenName::MainMenu, ScreenName::LoadingScreen,
                            ScreenName::MiniLoadingScreen, ScreenName::ShareScreen, ScreenName::ShopScreen}) {
      auto* screen = tl::CreateGameObject(std::string(ToString(name)), holder->transform())->AddComponent<RecordingScreen>();
      screen->_screenName = name;
      screens.push_back(screen);
    }
    managerObject_ = managerObject;
  }
  ~SessionLobby() { engine.Shutdown(); }

  /// Creates the navigator (its start runs in the first frame).
  void Start() { managerObject_->SetActive(true); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (pump) pump();
      engine.Tick();
      input.BeginFrame();
    }
  }
  /// Runs frames until `done` holds; the bound only stops a broken test.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }

  RecordingScreen* Screen(ScreenName name) const {
    for (RecordingScreen* s : screens) {
      if (s->_screenName == name) return s;
    }
    return nullptr;
  }
  std::string PendingResultPath() const { return folder->persistentDataPath() + GameData::kSurfDataFileName; }
  bool HasPendingResult() const { return std::filesystem::exists(PendingResultPath()); }
  void WritePendingResult(const SurfResultData& result) const {
    ASSERT_TRUE(GameData::SaveData(PendingResultPath(), result).ok());
  }
  /// The stored player record as the next start reads it.
  void WritePlayerRecord(const Player_Details& record) const {
    ASSERT_TRUE(GameData::SaveData(folder->persistentDataPath() + GameData::kPlayerDataFileName, record).ok());
  }

  tl::Engine engine;
  tl::Input input;
  tl::TweenSystem tweens;
  tl::HttpSystem http;
  std::optional<tl::DataFolder> folder;
  InstantPresenter presenter;
  GameManager* hub = nullptr;
  GameDataManager* data = nullptr;
  NetworkManager* net = nullptr;
  RecordingNavigator* navigator = nullptr;
  std::vector<RecordingScreen*> screens;
  /// Run before each frame (a real HTTP client waits for its sockets there).
  std::function<void()> pump;

 private:
  tl::GameObject* managerObject_ = nullptr;
};

}  // namespace session_testing
