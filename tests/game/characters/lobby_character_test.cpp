// The real lobby scene document on the baked content folder: the hub builds the server's starter
// character in the lobby's 3D set, the main menu comes up over it, and the picture shows the
// character standing on the beach in the space the menu leaves free.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/game/screens/lobby_document.hpp"
#include "engine/assets/asset_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/storage/resources.hpp"
#include "engine/tween/tween_system.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/main_menu_hooks.hpp"
#include "game/screens/screens_manager.hpp"

namespace {

namespace fs = std::filesystem;

nlohmann::json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return nlohmann::json::parse(s.str(), nullptr, false);
}

/// The char_details the server gives a new player: the first starter of the rules' catalogue.
CharDetails StarterCharacter() {
  const nlohmann::json rules = ReadJson(fs::path(TL_SOURCE_DIR) / "server/config/rules.json");
  const std::string starter = rules["characters"]["starter"][0];
  for (const auto& entry : rules["characters"]["catalogue"]) {
    if (entry["key"] != starter) continue;
    nlohmann::json details = entry;
    for (const char* group : {"looks", "meshes"}) {
      details.update(entry[group]);
      details.erase(group);
    }
    details.erase("key");
    return details.get<CharDetails>();
  }
  ADD_FAILURE() << "no catalogue entry for the starter " << starter;
  return {};
}

/// A screen-space box (px, y down).
struct Box {
  float left, top, right, bottom;
};

class LobbyCharacter : public lobbytest::ShippedLobbyFixture {
 protected:
  void SetUp() override {
    const fs::path content = fs::path(TL_BINARY_DIR) / "content";
    ASSERT_TRUE(fs::exists(content / "catalog.json")) << "build the content target first";
    std::string error;
    tl::SdlRendererDef def;
    def.target = tl::SdlRendererDef::Target::Offscreen;
    def.width = 1280;
    def.height = 720;
    sdl = tl::SdlRenderer::Create(def, &error);
    ASSERT_NE(sdl, nullptr) << error;
    OpenEngine(*sdl, "characters/lobby-data");

    // As the app starts it: the built-in catalogue of the baked folder, read straight from there.
    tl::AssetSystemConfig config;
    config.builtinCatalogPath = (content / "catalog.json").string();
    config.localContentFolder = content.string();
    auto init = engine->EnsureModule<tl::AssetSystem>(*engine).InitializeAsync(config);
    ASSERT_TRUE(engine->TickUntil([&] { return init.IsDone(); }, 600));
    ASSERT_EQ(init.Status(), tl::AsyncOperationStatus::Succeeded) << init.OperationException();

    // No server here: the session flow stays put, and the test plays its last step, StartPlayer.
    LoadLobby(2);
  }

  void TearDown() override {
    ShippedLobbyFixture::TearDown();
    MainMenuHooks::Reset();
  }

  /// Where the character's mesh lands on the screen.
  static Box ScreenBox(const tl::SkinnedMeshRenderer& mesh) {
    const tl::Bounds2D bounds = *mesh.WorldBounds();
    const tl::Camera* camera = tl::Camera::main();
    const glm::vec3 a = camera->WorldToScreenPoint({bounds.min.x, bounds.min.y, 0.f});
    const glm::vec3 b = camera->WorldToScreenPoint({bounds.max.x, bounds.max.y, 0.f});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }

  std::unique_ptr<tl::SdlRenderer> sdl;
};

TEST_F(LobbyCharacter, TheStarterStandsOnTheBeachInFrontOfTheMainMenu) {
  std::string problems;
  for (const auto& e : errors) problems += e + "\n";
  EXPECT_EQ(problems, "");
  GameManager* hub = GameManager::instance;
  ASSERT_NE(hub, nullptr);
  ASSERT_NE(hub->landingCamera.Get(), nullptr);
  ASSERT_NE(hub->landingObjects.Get(), nullptr);
  ASSERT_NE(hub->landingUIObjects.Get(), nullptr);
  auto* presenter = dynamic_cast<CharcMakerNAnim*>(hub->selectedCharcMakerNAnim.Get());
  ASSERT_NE(presenter, nullptr) << "the lobby's presenter registers as the selected character";
  EXPECT_EQ(tl::Camera::main(), hub->landingCamera->GetComponent<tl::Camera>());

  GameDataManager::instance->char_details = StarterCharacter();
  ASSERT_EQ(GameDataManager::instance->char_details.unit_id, "101");
  bool ready = false;
  hub->StartPlayer([&] { ready = true; });
  for (int i = 0; i < 1800 && !ready; ++i) Frames(1);
  ASSERT_TRUE(ready) << "the character was built and the main menu came up";
  ScreensManager* screens = ScreensManager::instance;
  ASSERT_NE(screens, nullptr);
  EXPECT_EQ(screens->currentScreen(), ScreenName::MainMenu);
  EXPECT_EQ(screens->GetMiniOrFullLoadingShowing(), 0) << "no loading overlay hides the character";

  // The character, merged into one mesh, stands in the landing set.
  tl::GameObject* character = presenter->characterObj();
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->name(), "M_Base_Charac");
  EXPECT_EQ(character->transform()->parent(), hub->landingObjects->transform());
  Frames(120);  // the menu's panels have slid in and the landing has played
  std::vector<tl::SkinnedMeshRenderer*> meshes;
  for (auto* r : character->GetComponentsInChildren<tl::SkinnedMeshRenderer>()) {
    if (r->gameObject()->name() == "Combined Mesh") meshes.push_back(r);
  }
  ASSERT_EQ(meshes.size(), 1u);
  ASSERT_TRUE(meshes[0]->WorldBounds());

  // Between the menu's side buttons, under its top bar, feet on the sand above the bottom panel.
  const Box box = ScreenBox(*meshes[0]);
  EXPECT_GT(box.left, 140.f);
  EXPECT_LT(box.right, 1140.f);
  EXPECT_GT(box.top, 110.f);
  EXPECT_GT(box.bottom, 480.f);
  EXPECT_LT(box.bottom, 610.f);
  EXPECT_GT(box.bottom - box.top, 250.f) << "the character reads at the size of the menu";

  const fs::path shot = fs::path(TL_BINARY_DIR) / "test-output" / "characters" / "lobby_starter.png";
  fs::create_directories(shot.parent_path());
  ASSERT_EQ(sdl->SaveScreenshotPng(shot.string()), std::nullopt);
  const auto withCharacter = sdl->ReadPixels();
  ASSERT_TRUE(withCharacter);

  // The same frame without the character set: what changes inside its box is the character, seen
  // in front of the backdrop and not under any panel.
  hub->OnToggle3DContent(false);
  Frames(1);
  const auto without = sdl->ReadPixels();
  ASSERT_TRUE(without);
  int changed = 0, inside = 0;
  for (int y = static_cast<int>(box.top); y < static_cast<int>(box.bottom); ++y) {
    for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
      const auto a = withCharacter->At(x, y);
      const auto b = without->At(x, y);
      changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24 ? 1 : 0;
      ++inside;
    }
  }
  EXPECT_GT(changed, inside / 4) << shot;
  // The scenery art arrived through its asset keys.
  for (auto* sprite : hub->landingUIObjects->GetComponentsInChildren<tl::SpriteRenderer>(true)) {
    EXPECT_TRUE(sprite->sprite) << sprite->gameObject()->name();
  }
  for (auto* sprite : hub->landingObjects->GetComponentsInChildren<tl::SpriteRenderer>(true)) {
    EXPECT_TRUE(sprite->sprite) << sprite->gameObject()->name();
  }
}

TEST_F(LobbyCharacter, TheBoardStandsUprightWithItsDeckToThePlayerWhicheverLandingPlantsIt) {
  GameManager* hub = GameManager::instance;
  ASSERT_NE(hub, nullptr);
  auto* presenter = dynamic_cast<CharcMakerNAnim*>(hub->selectedCharcMakerNAnim.Get());
  ASSERT_NE(presenter, nullptr);
  GameDataManager::instance->char_details = StarterCharacter();
  bool ready = false;
  hub->StartPlayer([&] { ready = true; });
  for (int i = 0; i < 1800 && !ready; ++i) Frames(1);
  ASSERT_TRUE(ready);
  tl::Transform* holder = presenter->boardHolder.Get();
  ASSERT_NE(holder, nullptr);

  // The landing is drawn at random: seeds until both board-planting landings have been seen.
  std::set<int> landings;
  for (std::uint32_t seed = 1; seed <= 24 && landings.size() < 2; ++seed) {
    tl::RandomSource random(seed);
    presenter->random = &random;
    presenter->SetPlayerToLobby(hub->landingObjects->transform());
    const int landing = presenter->charcAnimator()->GetInteger("Landing");
    Frames(100);  // past the landing's board event (1.4 s)
    presenter->random = nullptr;
    if (landing != 1 && landing != 2) continue;
    landings.insert(landing);
    tl::GameObject* board = presenter->boardObj();
    ASSERT_NE(board, nullptr);
    EXPECT_NE(board->name().find("SurfBoard_25"), std::string::npos) << "the starter's own board: " << board->name();
    EXPECT_EQ(board->transform()->parent(), holder) << "landing " << landing;
    EXPECT_TRUE(presenter->boardShadow->activeSelf()) << "landing " << landing;
    // The board's nose is its +X, its deck faces its +Y; the lobby camera looks along +Z.
    const glm::quat r = board->transform()->rotation();
    EXPECT_GT(glm::dot(r * glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)), 0.8f) << "nose up, landing " << landing;
    EXPECT_GT(glm::dot(r * glm::vec3(0, 1, 0), glm::vec3(0, 0, -1)), 0.8f) << "deck to the camera, landing " << landing;
  }
  EXPECT_EQ(landings, (std::set<int>{1, 2}));
}

}  // namespace
