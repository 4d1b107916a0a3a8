// The shipped lobby document loaded the way the app loads it: every service hook the game relies on
// is set by the subsystem that provides it, not by a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
#include "engine/ui/canvas.hpp"
#include "engine/ui/raw_image.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/main_menu_hooks.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/click_sound.hpp"
#include "game/screens/cross_fade_loading.hpp"
#include "game/profile/profile_screen.hpp"
#include "game/rankings/ranking_screen.hpp"
#include "game/screens/screens_manager.hpp"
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

/// The name of the root canvas `object` draws on.
std::string RootCanvasOf(const tl::GameObject* object) {
  const tl::Transform* t = object->transform();
  while (t->parent()) t = t->parent();
  return t->gameObject()->GetComponent<tl::Canvas>() ? t->gameObject()->name() : "";
}

// Each layer of the UI covers the ones below it, with the run's canvas (which the game scene adds
// after the lobby's) loaded: the coins fly over the lobby's screens, the run and the mini store
// (the continue offer's purchase); the fade before a respawn or the result hides all of those; a
// loading overlay shown meanwhile (the way home from the result) is seen over the fade; the popups
// (a failed request's RETRY) stay above everything.
TEST_F(ShippedLobby, EachLayerOfTheUiDrawsOverTheOnesBelowItWithTheRunLoaded) {
  for (const auto& e : errors) ADD_FAILURE() << e;
  std::ifstream in(fs::path(TL_SOURCE_DIR) / "content/resources/scenes/game.json");
  const nlohmann::json game = nlohmann::json::parse(in, nullptr, false);
  nlohmann::json runCanvas;
  for (const auto& root : game["roots"]) {
    if (root.value("name", "") == "RunCanvas") runCanvas = root;
  }
  ASSERT_TRUE(runCanvas.is_object());
  runCanvas.erase("children");  // its screens need the run; where the canvas sorts is the point
  engine->scenes().RegisterScene("Game", 1, [runCanvas](tl::Scene& scene) {
    tl::InstantiateScene({{"roots", {runCanvas}}}, scene);
  });
  engine->scenes().LoadScene("Game", tl::LoadSceneMode::Additive);
  Frames(2);

  ScreensManager* navigator = ScreensManager::instance;
  ASSERT_NE(navigator, nullptr);
  const Screen_Base* full = navigator->CheckAndGetScreen<Screen_Base>(ScreenName::LoadingScreen);
  const Screen_Base* mini = navigator->CheckAndGetScreen<Screen_Base>(ScreenName::MiniLoadingScreen);
  const Screen_Base* coins = navigator->CheckAndGetScreen<Screen_Base>(ScreenName::CoinAnimationScreen);
  ASSERT_TRUE(full && mini && coins) << "the overlays and the reward fly-in register with the navigator";
  ASSERT_TRUE(navigator->crossFadeLoader) << "the navigator holds the fade";
  EXPECT_EQ(navigator->GetMiniOrFullLoadingShowing(), 2) << "the start-up loading shows";
  EXPECT_TRUE(full->gameObject()->activeInHierarchy());
  EXPECT_FALSE(coins->gameObject()->activeSelf()) << "the reward fly-in waits until it is shown";
  EXPECT_FALSE(navigator->crossFadeLoader->gameObject()->activeSelf()) << "the fade waits until it runs";
  EXPECT_EQ(RootCanvasOf(mini->gameObject()), RootCanvasOf(full->gameObject()));

  std::vector<std::string> order;
  for (const tl::Canvas* canvas : tl::Canvas::RootCanvases()) order.push_back(canvas->gameObject()->name());
  const auto at = [&order](const std::string& name) {
    return static_cast<int>(std::find(order.begin(), order.end(), name) - order.begin());
  };
  const std::vector<std::pair<std::string, std::string>> layers = {
      {"the lobby's screens", "LobbyCanvas"},
      {"the reward fly-in", RootCanvasOf(coins->gameObject())},
      {"the fade", RootCanvasOf(navigator->crossFadeLoader->gameObject())},
      {"the loading overlays", RootCanvasOf(full->gameObject())},
      {"the popups", "PopupCanvas"},
  };
  for (const auto& [layer, canvas] : layers) {
    ASSERT_LT(at(canvas), static_cast<int>(order.size())) << layer << " draw on no root canvas";
  }
  for (std::size_t i = 1; i < layers.size(); ++i) {
    EXPECT_LT(at(layers[i - 1].second), at(layers[i].second)) << layers[i].first << " must draw over " << layers[i - 1].first;
  }
  for (const char* below : {"RunCanvas", "MiniShopCanvas"}) {
    ASSERT_LT(at(below), static_cast<int>(order.size())) << below;
    EXPECT_LT(at(below), at(layers[1].second)) << "the reward fly-in must draw over " << below;
  }
}

/// The shipped lobby with the art of the build's baked content.
class ShippedLobbyWithArt : public lobbytest::ShippedLobbyFixture {
 protected:
  void SetUp() override {
    OpenEngine(renderer, "lobby/wiring-art-data");
    baked = lobbytest::StartBakedContent(*engine);
    LoadLobby(3);
  }
  tl::NullRenderer renderer;
  bool baked = false;
};

// The screens that drift a tiled picture behind them get it from the content, not from code; a raw
// image without a texture draws as a flat tint and its drift shows nothing.
TEST_F(ShippedLobbyWithArt, EveryDriftingBackgroundShowsItsTiledPicture) {
  if (!baked) GTEST_SKIP() << "the build has no baked content";
  const std::vector<std::pair<ScreenName, std::function<tl::RawImage*(Screen_Base*)>>> screens = {
      {ScreenName::ProfileScreen, [](Screen_Base* s) { return static_cast<ProfileScreen*>(s)->bg_img.Get(); }},
      {ScreenName::RankingScreen, [](Screen_Base* s) { return static_cast<RankingScreen*>(s)->bg_img.Get(); }},
  };
  ScreensManager* navigator = ScreensManager::instance;
  ASSERT_NE(navigator, nullptr);
  for (const auto& [name, background] : screens) {
    SCOPED_TRACE(std::string(ToString(name)));
    Screen_Base* screen = navigator->CheckAndGetScreen<Screen_Base>(name);
    ASSERT_NE(screen, nullptr);
    tl::RawImage* bg = background(screen);
    ASSERT_NE(bg, nullptr) << "bg_img is not wired";
    screen->gameObject()->SetActive(true);  // its pictures load when it first shows
    for (int i = 0; i < 120 && !bg->texture; ++i) Frames(1);
    EXPECT_TRUE(bg->texture) << "no picture arrives for the background";
    EXPECT_GT(bg->uvRect.w, 1.f) << "the picture is tiled across the screen";
  }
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
