// The shipped lobby document loaded the way the app loads it: every service hook the game relies on
// is set by the subsystem that provides it, not by a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/render_system.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/storage/resources.hpp"
#include "engine/tween/tween_system.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/main_menu_hooks.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/click_sound.hpp"
#include "tests/game/screens/lobby_document.hpp"

namespace {

namespace fs = std::filesystem;

class ShippedLobby : public lobbytest::ShippedLobbyFixture {
 protected:
  void SetUp() override {
    OpenEngine(renderer, "lobby/wiring-data");
    LoadLobby(3);
  }
  void TearDown() override {
    ShippedLobbyFixture::TearDown();
    MainMenuHooks::Reset();
  }

  tl::RecordingLogSink log;
  tl::NullRenderer renderer;
};

TEST_F(ShippedLobby, SetsEveryServiceHookTheGameReliesOn) {
  for (const auto& e : errors) ADD_FAILURE() << e;
  GameManager* hub = GameManager::instance;
  NetworkManager* network = NetworkManager::instance;
  AddressableManager* gateway = AddressableManager::Instance();
  ASSERT_NE(hub, nullptr);
  ASSERT_NE(network, nullptr);
  ASSERT_NE(gateway, nullptr);
  ASSERT_NE(Quillmere::AudioPooling::AudioManager::Instance(), nullptr);

  const std::vector<std::pair<const char*, std::function<bool()>>> hooks = {
      {"ClickSound::play", [] { return static_cast<bool>(ClickSound::play); }},
      {"MainMenuHooks::playEffect", [] { return static_cast<bool>(MainMenuHooks::playEffect); }},
      {"MainMenuHooks::setPlayerToLobby", [] { return static_cast<bool>(MainMenuHooks::setPlayerToLobby); }},
      {"GameManager::imageDownloader", [hub, network] { return hub->imageDownloader.Get() == network; }},
      {"GameManager::screensManager", [hub] { return static_cast<bool>(hub->screensManager); }},
      {"GameManager::popupManager", [hub] { return static_cast<bool>(hub->popupManager); }},
      {"GameManager::selectedCharcMakerNAnim", [hub] { return static_cast<bool>(hub->selectedCharcMakerNAnim); }},
      {"NetworkManager::networkUi", [network] { return static_cast<bool>(network->networkUi); }},
      {"NetworkManager::networkSession", [network] { return static_cast<bool>(network->networkSession); }},
      {"AddressableManager's last-use list loaded", [gateway] { return gateway->IsCustomCacheListLoaded(); }},
  };
  for (const auto& [name, isSet] : hooks) EXPECT_TRUE(isSet()) << name << " is not set by the shipped lobby";
  for (const char* name : {"ClickSound::play", "MainMenuHooks::playEffect", "GameManager::imageDownloader"}) {
    EXPECT_FALSE(log.Contains(name)) << name;
  }
}

// Screens draw in the order of the holder's children: the reward fly-in and the loading overlays open
// over whichever screen asked for them, so they must come after every screen. (The mini store has a
// canvas of its own above this one.)
TEST_F(ShippedLobby, TheStoreAndTheOverlaysDrawOverEveryScreen) {
  const tl::GameObject* holder = tl::GameObject::Find("LobbyCanvas/Screens");
  ASSERT_NE(holder, nullptr);
  const std::vector<std::string> overlays = {"CoinAnimation", "LoadingScreen", "MiniLoadingScreen"};
  int firstOverlay = -1;
  for (int i = 0; i < holder->transform()->childCount(); ++i) {
    const std::string& name = holder->transform()->GetChild(i)->gameObject()->name();
    const bool overlay = std::find(overlays.begin(), overlays.end(), name) != overlays.end();
    if (overlay && firstOverlay < 0) firstOverlay = i;
    if (!overlay && firstOverlay >= 0) ADD_FAILURE() << name << " draws over the overlays";
  }
  EXPECT_GE(firstOverlay, 0);
}

TEST(MissingServiceHook, WarnsOnceNamingTheHookAndRunsItOnceSet) {
  tl::RecordingLogSink log;
  std::function<void(int)> hook;
  CallHook(hook, "Test::hook", 1);
  CallHook(hook, "Test::hook", 2);
  int warnings = 0;
  for (const auto& line : log.lines) {
    warnings += line.level == tl::LogLevel::Warn && line.message.find("Test::hook") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(warnings, 1);
  int got = 0;
  hook = [&got](int v) { got = v; };
  CallHook(hook, "Test::hook", 3);
  EXPECT_EQ(got, 3);
}

}  // namespace
