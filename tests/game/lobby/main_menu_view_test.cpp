/*
 * Renders the real main menu document through an offscreen SDL renderer and judges the result by
 * two pixels, one on the Surf button and one in the middle of the screen. SetUp prepares the
 * renderer and engine; the test then adds the art, player data, coloured backdrops and menu, in
 * that order, so that everything is there when the menu shows. Without baked content it still
 * draws, checks and saves the picture, and only then reports itself skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/ui_controller.hpp"

namespace {

namespace fs = std::filesystem;

/// The main menu document drawn offscreen at 1280 × 720 over a plain beach (standing in for the
/// lobby set), with the baked art when the content has been baked, written as a PNG to look at.
class MainMenuView : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    tl::SdlRendererDef def;
    def.target = tl::SdlRendererDef::Target::Offscreen;
    sdl = tl::SdlRenderer::Create(def, &error);
    ASSERT_NE(sdl, nullptr) << error;
    engine = std::make_unique<tl::Engine>();
    tweens = std::make_unique<tl::TweenSystem>(*engine);
    engine->SetService<tl::Renderer>(sdl.get());
    engine->SetService<tl::Input>(&input);
    engine->EnsureModule<tl::RenderSystem>(*sdl);
    engine->scenes().RegisterScene("lobby", 0, nullptr);
    engine->scenes().LoadScene("lobby");
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped at a missing renderer, so the engine may be null.
    // Shutdown comes first, while the tween system and renderer still exist; the tweens were built
    // on the engine and go before it.
    if (engine) engine->Shutdown();
    tweens.reset();
    engine.reset();
  }

  // Makes a full-width band between two fractions of the canvas height, measured from the bottom:
  // 0.3 to 0.55 of 720 covers 216 to 396. The colour must be valid hex, as the parsed value is
  // dereferenced directly.
  tl::RectTransform* Backdrop(const char* name, tl::Transform* parent, float yMin, float yMax, const char* color) {
    tl::GameObject* go = tl::CreateGameObject(name, parent);
    auto* rt = static_cast<tl::RectTransform*>(go->ReplaceTransform(std::make_unique<tl::RectTransform>()));
    rt->SetAnchors({0.f, yMin}, {1.f, yMax});
    rt->SetSizeDelta({0.f, 0.f});
    go->AddComponent<tl::UiImage>()->color = *tl::Color::FromHex(color);
    return rt;
  }

  tl::Input input;
  std::unique_ptr<tl::SdlRenderer> sdl;
  std::unique_ptr<tl::Engine> engine;
  std::unique_ptr<tl::TweenSystem> tweens;
};

TEST_F(MainMenuView, TheMenuLaidOutOverTheBeach) {
  const fs::path content = fs::path(TL_BINARY_DIR) / "content";
  const bool baked = fs::exists(content / "catalog.json");
  if (baked) {
    auto& assets = engine->EnsureModule<tl::AssetSystem>(*engine);
    tl::AssetSystemConfig config;
    config.builtinCatalogPath = (content / "catalog.json").string();
    config.localContentFolder = content.string();
    // Does not wait for the catalogue; the ticks further down give it time to load.
    assets.InitializeAsync(config);
    tl::CreateGameObject("Assets")->AddComponent<AddressableManager>();
  }
  tl::GameObject* managers = tl::CreateGameObject("Managers");
  managers->AddComponent<GameManager>();
  auto* data = managers->AddComponent<GameDataManager>();
  // Ticked before the values below are written, so that the data manager's start cannot replace
  // them.
  engine->Tick();  // the player data starts empty (no data folder)
  data->player_data().nickname = "WaveRider";
  data->player_data().coin_balance = 12500;
  data->player_data().energy = 8;
  data->char_details.gender = 1;
  data->char_details.xp_level = 7;
  data->char_details.d_xp = "1200/2000 XP";
  data->char_details.p_p = 60;
  data->char_details.attr.energy = 75;

  tl::GameObject* canvasObject = tl::CreateGameObject("Canvas");
  canvasObject->ReplaceTransform(std::make_unique<tl::RectTransform>());
  auto* canvas = canvasObject->AddComponent<tl::Canvas>();
  canvas->scaleMode = tl::CanvasScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = {1280.f, 720.f};
  // The bands are created before the menu so that it draws over them, and they share their edges
  // so no gap shows.
  Backdrop("Sky", canvasObject->transform(), 0.55f, 1.f, "#7fcbea");
  Backdrop("Sea", canvasObject->transform(), 0.3f, 0.55f, "#1d93cf");
  Backdrop("Sand", canvasObject->transform(), 0.f, 0.3f, "#f2d49b");

  std::ifstream in(std::string(TL_SOURCE_DIR) + "/content/resources/prefabs/screens/main_menu.json");
  std::vector<std::string> errors;
  tl::GameObject* menuObject = tl::Instantiate(nlohmann::json::parse(in), canvasObject->transform(), &errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* menu = menuObject->GetComponent<UIController>();
  ASSERT_NE(menu, nullptr);
  engine->TickFrames(10);  // the art loads
  menu->Show();
  engine->TickFrames(150);  // bars, buttons and the fade settle; the crab sets off

  auto image = sdl->ReadPixels();
  ASSERT_TRUE(image.has_value());
  // The Surf button sits at the bottom right: green, in art or in its plain colour.
  const auto surf = image->At(1280 - 190, 720 - 60);
  EXPECT_GT(surf[1], surf[0] + 40) << "the Surf button is not green";
  // The fade has cleared: the middle of the screen shows the sea behind the menu.
  const auto middle = image->At(640, 720 - 300);
  EXPECT_GT(middle[2], middle[0] + 60) << "the middle is not the sea";

  const fs::path out = fs::path(TL_BINARY_DIR) / "screenshots";
  fs::create_directories(out);
  const auto saved = sdl->SaveScreenshotPng((out / "main_menu.png").string());
  // A value here means an error, so an empty result is success.
  EXPECT_FALSE(saved.has_value());
  if (!baked) GTEST_SKIP() << "content not baked: drawn in plain colours only";
}

}  // namespace
