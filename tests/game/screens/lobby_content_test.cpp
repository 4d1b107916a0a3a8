/*
 * Loads the lobby scene document into a working engine and checks the result through component
 * state and the pixels drawn. The fixture builds an offscreen renderer, hands it to the engine as
 * a service, and registers a scene whose builder instantiates the document and gathers its read
 * errors. The test then advances the engine frame by frame and reaches the navigator and the popup
 * through their static instances. When a baked catalog is present, it also waits for the sprites
 * to arrive before it takes a screenshot.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/asset_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/frame/game_manager.hpp"
#include "game/screens/loading_screen.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "tests/game/screens/lobby_document.hpp"

namespace {

namespace fs = std::filesystem;

/// Distinct colours in a frame, so a blank or single-colour picture shows as such.
std::size_t DistinctColours(const tl::Image& image) {
  // Every fourth pixel in both directions is sampled, 320 × 180 points at 1280 × 720, which is
  // enough to tell a drawn frame from a flat one. Three channels are packed into one key, so (255,
  // 128, 0) becomes 0xFF8000.
  std::set<std::uint32_t> colours;
  for (int y = 0; y < image.height; y += 4) {
    for (int x = 0; x < image.width; x += 4) {
      auto p = image.At(x, y);
      colours.insert(static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]);
    }
  }
  return colours.size();
}

/// Images under `root`, awake and naming a sprite, that do not show it yet.
std::string ImagesWithoutArt(const tl::GameObject& root) {
  // An empty result means no art is missing, so the same string serves as the loop condition in
  // FramesUntilArtShows and as a readable failure message.
  std::string missing;
  for (const tl::UiImage* image : root.GetComponentsInChildren<tl::UiImage>()) {
    if (!image->spriteKey().empty() && !image->sprite) {
      missing += image->gameObject()->name() + " (" + image->spriteKey() + ") ";
    }
  }
  return missing;
}

/// The lobby scene document as the app loads it, drawn offscreen at 1280 × 720, with the art of the
/// baked content folder when the build has one.
class LobbyContent : public ::testing::Test {
 protected:
  void SetUp() override {
    tl::PlayerPrefs::DeleteAll();
    tl::DeviceInfo::Install(&device);
    std::string error;
    tl::SdlRendererDef def;
    def.target = tl::SdlRendererDef::Target::Offscreen;
    def.width = 1280;
    def.height = 720;
    sdl = tl::SdlRenderer::Create(def, &error);
    // A failed assertion leaves SetUp here with no engine built, which is why TearDown checks the
    // pointer before shutting it down.
    ASSERT_NE(sdl, nullptr) << error;
    engine = std::make_unique<tl::Engine>();
    // The engine gets plain addresses, so the renderer and the input must outlive it; they are
    // declared before it and are therefore destroyed after it.
    engine->SetService<tl::Renderer>(sdl.get());
    engine->SetService<tl::Input>(&input);
    engine->EnsureModule<tl::RenderSystem>(*sdl);
    tweens = std::make_unique<tl::TweenSystem>(*engine);
    baked = lobbytest::StartBakedContent(*engine);

    const tl::json lobby = lobbytest::OfflineLobbyDocument();
    // The builder keeps its own copy of the document, because the local one is gone once SetUp
    // returns.
    engine->scenes().RegisterScene("Lobby", 0, [this, lobby](tl::Scene& scene) {
      tl::InstantiateScene(lobby, scene, &errors);
    });
    engine->scenes().LoadScene("Lobby");
  }
  void TearDown() override {
    // Shutdown runs while the tween system still exists, and the tween system goes before the
    // engine it was built on. The fake device is a member, so its address is withdrawn before the
    // fixture dies.
    if (engine) engine->Shutdown();
    tweens.reset();
    engine.reset();
    tl::DeviceInfo::Install(nullptr);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      input.BeginFrame();
      engine->Tick();
    }
  }
  /// Ticks until every awake image under `root` shows the sprite it names (a bounded number of
  /// frames); returns the images still without it.
  std::string FramesUntilArtShows(const tl::GameObject& root) {
    for (int i = 0; i < 120 && !ImagesWithoutArt(root).empty(); ++i) Frames(1);
    // The scan runs once more because the loop also ends when its 120 frames are used up.
    return ImagesWithoutArt(root);
  }
  std::string Shot(const std::string& name) {
    const std::string path = std::string(TL_BINARY_DIR) + "/" + name;
    auto failed = sdl->SaveScreenshotPng(path);
    // A returned value means the save failed; an empty result is success.
    EXPECT_FALSE(failed.has_value()) << path;
    return path;
  }

  tl::FakeDeviceInfo device;
  tl::Input input;
  std::unique_ptr<tl::SdlRenderer> sdl;
  std::unique_ptr<tl::Engine> engine;
  std::unique_ptr<tl::TweenSystem> tweens;
  std::vector<std::string> errors;
  bool baked = false;
};

TEST_F(LobbyContent, ComesUpWithTheFullLoadingOverlayAndThePopupReady) {
  // Other screens of the lobby bring component types this program does not link; everything else in
  // the document must read cleanly.
  std::string all;
  for (const auto& e : errors) {
    if (e.find("unknown component") == std::string::npos) all += e + "\n";
  }
  EXPECT_EQ(all, "");
  ScreensManager* navigator = ScreensManager::instance;
  ASSERT_NE(navigator, nullptr);
  PopupManager* popup = PopupManager::instance;
  ASSERT_NE(popup, nullptr);
  Frames(2);
  EXPECT_EQ(navigator->GetMiniOrFullLoadingShowing(), 2);
  auto* loading = navigator->GetScreen<LoadingScreen>(ScreenName::LoadingScreen);
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->customLoadingTxt->text, "LOADING...");
  EXPECT_NE(navigator->CheckAndGetScreen(ScreenName::MiniLoadingScreen), nullptr);
  EXPECT_FALSE(popup->gameObject()->activeSelf());
  ASSERT_NE(GameManager::instance, nullptr);
  EXPECT_EQ(GameManager::instance->screensManager.Get(), navigator);
  EXPECT_EQ(GameManager::instance->popupManager.Get(), popup);

  if (baked) {
    EXPECT_EQ(FramesUntilArtShows(*loading->gameObject()), "");
  }
  Frames(150);  // the slider has filled
  const std::string loadingShot = Shot("lobby_loading.png");
  auto pixels = sdl->ReadPixels();
  ASSERT_TRUE(pixels.has_value());
  EXPECT_GT(DistinctColours(*pixels), 8u) << loadingShot;
  EXPECT_FLOAT_EQ(loading->loadingSlider->value(), 1.f);

  // With a single tip in the list, the text to expect is known whichever entry gets picked.
  GameManager::instance->gametips = {{"SHARK AHEAD", "Jump over the fin."}};
  // The overlay has been up since the start, so it is closed first to make the next call a fresh
  // opening with new text and an empty slider.
  navigator->HideLoading();
  navigator->ShowLoading(false, "SAVING");
  EXPECT_EQ(loading->customLoadingTxt->text, "SAVING...");
  EXPECT_EQ(loading->tipsTitleTxt->text, "SHARK AHEAD");
  EXPECT_EQ(loading->tipsDescTxt->text, "Jump over the fin.");
  EXPECT_FLOAT_EQ(loading->loadingSlider->value(), 0.f);  // the fill starts again

  navigator->ShowPopup("Check your internet connection", "INFO", "RETRY", "QUIT", false, nullptr, nullptr, nullptr,
                       false);
  if (baked) {
    EXPECT_EQ(FramesUntilArtShows(*popup->gameObject()), "");
  }
  Frames(60);
  const std::string popupShot = Shot("lobby_popup.png");
  pixels = sdl->ReadPixels();
  ASSERT_TRUE(pixels.has_value());
  EXPECT_GT(DistinctColours(*pixels), 8u) << popupShot;
  EXPECT_FLOAT_EQ(popup->popBGRect->anchoredPosition().y, PopupManager::kShownY);
}

}  // namespace
