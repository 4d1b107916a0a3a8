#pragma once
// The generated character content packed into bundles in a local content folder, and a headless
// lobby with the asset gateway, an offscreen renderer and a character presenter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_system.hpp"
#include "engine/assets/bundle.hpp"
#include "engine/assets/catalog.hpp"
#include "engine/assets/sha256.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/transform.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/resources.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/characters/character_asset_source.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/frame/game_manager.hpp"

namespace chartest {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline fs::path OutputDir(const std::string& name) {
  fs::path dir = fs::path(TL_BINARY_DIR) / "test-output" / "characters" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

/// The name of the running test, for folders of its own (ctest runs tests side by side).
inline std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

/// Packs every asset of the generator's manifest into one bundle with its catalogue, once per run.
inline const fs::path& CharacterContent() {
  static const fs::path folder = [] {
    const fs::path generated = fs::path(TL_BINARY_DIR) / "generated" / "characters";
    const fs::path out = OutputDir("content-" + TestName());
    const auto manifest = nlohmann::json::parse(ReadAll(generated / "manifest.json"), nullptr, false);
    EXPECT_FALSE(manifest.is_discarded()) << "build the characters target first";
    std::vector<tl::BundleEntry> entries;
    for (const auto& asset : manifest.value("assets", nlohmann::json::array())) {
      const std::string type = asset["type"];
      std::string data = ReadAll(generated / asset["file"].get<std::string>());
      if (type == "material") {
        auto doc = nlohmann::json::parse(data);
        doc.erase("key");  // the manifest carries the key; a material asset holds only its look
        data = doc.dump();
      }
      entries.push_back({asset["key"], *tl::ParseAssetType(type), std::move(data), {}});
    }
    tl::BundleWriteResult written = tl::Bundle::Serialize(entries);
    EXPECT_TRUE(written.ok()) << written.message;
    std::ofstream(out / tl::Catalog::BundleFileName("characters"), std::ios::binary) << written.bytes;
    tl::Catalog catalog;
    catalog.bundles["characters"] = tl::CatalogBundle{written.bytes.size(), tl::Sha256Hex(written.bytes), {}};
    for (const auto& e : entries) {
      catalog.assets[e.key] = tl::CatalogAsset{"characters", e.type, e.data.size(), tl::Sha256Hex(e.data)};
    }
    std::ofstream(out / "catalog.json") << catalog.ToJson();
    return out;
  }();
  return folder;
}

/// Puts itself in front of the gateway's character assets: counts instantiations and can make the
/// first attempt of a key fail, or arrive with its materials missing.
class FlakyCharacterAssets final : public CharacterAssetSource {
 public:
  explicit FlakyCharacterAssets(CharacterAssetSource& source) : real(source) {}

  InstanceHandle InstantiateAsync(const std::string& key, tl::Transform* parent) override {
    const int n = ++instantiations[key];
    if (failAlways.count(key) || (n == 1 && failFirst.count(key))) {
      return tl::MakeFailedOperation<tl::Ref<tl::GameObject>>("no content for " + key, key);
    }
    InstanceHandle handle = real.InstantiateAsync(key, parent);
    if (n == 1 && withoutMaterialsFirst.count(key)) {
      handle.AddCompleted([](const InstanceHandle& done) {
        if (tl::GameObject* go = done.Result().Get()) {
          for (auto* r : go->GetComponentsInChildren<tl::SkinnedMeshRenderer>(true)) {
            for (auto& m : r->sharedMaterials) m = nullptr;
          }
        }
      });
    }
    return handle;
  }
  MaterialHandle LoadMaterialAsync(const std::string& key) override { return real.LoadMaterialAsync(key); }
  void Release(const tl::AsyncOperationHandle<>& handle) override { real.Release(handle); }
  tl::Component* RoutineHost() override { return real.RoutineHost(); }

  std::map<std::string, int> instantiations;
  std::set<std::string> failFirst, failAlways, withoutMaterialsFirst;
  CharacterAssetSource& real;
};

/// A lobby: the asset gateway over the packed content, a presenter with its holders, the landing
/// set the character stands in, and a camera looking at it.
class CharacterLobby : public ::testing::Test {
 protected:
  CharacterLobby() : resources(std::string(TL_SOURCE_DIR) + "/content/resources") {
    std::string error;
    tl::SdlRendererDef def;
    def.width = 480;
    def.height = 640;
    renderer = tl::SdlRenderer::Create(def, &error);
    EXPECT_TRUE(renderer) << error;
    engine.EnsureModule<tl::RenderSystem>(*renderer);
    auto opened = tl::DataFolder::Open(OutputDir("data-" + TestName()).string());
    folder = std::move(opened.folder);
    if (folder) engine.SetService<tl::DataFolder>(&*folder);
    engine.SetService<tl::Resources>(&resources);
    engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    engine.scenes().LoadScene("lobby");
    engine.Tick();

    tl::AssetSystemConfig config;
    config.builtinCatalogPath = (CharacterContent() / "catalog.json").string();
    config.localContentFolder = CharacterContent().string();
    assets = &engine.EnsureModule<tl::AssetSystem>(engine);
    auto init = assets->InitializeAsync(config);
    EXPECT_TRUE(engine.TickUntil([&] { return init.IsDone(); }, 600));
    EXPECT_EQ(init.Status(), tl::AsyncOperationStatus::Succeeded) << init.OperationException();

    tl::CreateGameObject("AddressableManager")->AddComponent<AddressableManager>();
    hub = tl::CreateGameObject("GameManager")->AddComponent<GameManager>();

    tl::GameObject* cameraObject = tl::CreateGameObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition({0.f, 0.95f, -10.f});
    camera = cameraObject->AddComponent<tl::Camera>();
    camera->orthographicSize = 1.15f;
    camera->backgroundColor = tl::Color::FromBytes(191, 232, 247);

    landing = tl::CreateGameObject("LandingObjects");
    tl::GameObject* presenterObject = tl::CreateGameObject("SelectedCharacter");
    tl::GameObject* dummy = tl::CreateGameObject("DummyParent", presenterObject->transform());
    // The board stands on its tail beside the surfer, deck to the camera, whatever rotation the
    // poses give the holder (they set its local rotation; the stand under it turns it upright).
    tl::GameObject* stand = tl::CreateGameObject("BoardStand", landing->transform());
    stand->transform()->SetLocalPosition({0.62f, 0.92f, 0.25f});
    tl::GameObject* holder = tl::CreateGameObject("BoardHolder", stand->transform());
    holder->transform()->SetLocalEulerAngles({-100.f, -36.f, -192.f});
    const glm::mat3 upright(glm::vec3(0.f, 1.f, 0.f), glm::vec3(0.f, 0.f, -1.f), glm::vec3(-1.f, 0.f, 0.f));
    stand->transform()->SetLocalRotation(glm::quat_cast(upright) * glm::inverse(holder->transform()->localRotation()));
    shadow = tl::CreateGameObject("BoardShadow", landing->transform());
    presenter = presenterObject->AddComponent<CharcMakerNAnim>();
    presenter->isSelectedCharacter = true;
    presenter->dummyTransParent = dummy->transform();
    presenter->boardHolder = holder->transform();
    presenter->boardShadow = shadow;
    engine.Tick();  // the presenter starts and becomes the hub's selected character
  }

  ~CharacterLobby() override { engine.Shutdown(); }

  /// Builds `record` in the lobby and runs frames until the status arrives.
  std::optional<bool> BuildInLobby(const std::string& record, int maxFrames = 1200) {
    std::optional<bool> status;
    presenter->CreatePlayerInLobby(nlohmann::json::parse(record).get<CharDetails>(), landing->transform(),
                                   [&](bool ok) { status = ok; });
    engine.TickUntil([&] { return status.has_value(); }, maxFrames);
    return status;
  }

  /// The character's source of assets from now on: the gateway's, through a FlakyCharacterAssets.
  FlakyCharacterAssets& Flaky() {
    if (!flaky) {
      flaky.emplace(engine.EnsureModule<AddressableCharacterAssets>());
      engine.SetService<CharacterAssetSource>(&*flaky);
    }
    return *flaky;
  }

  /// The skinned meshes of the character, less the board it may hold.
  std::vector<tl::SkinnedMeshRenderer*> CharacterRenderers() {
    std::vector<tl::SkinnedMeshRenderer*> out;
    tl::GameObject* board = presenter->boardObj();
    for (auto* r : RenderersOf(presenter->characterObj())) {
      if (!board || !r->transform()->IsChildOf(board->transform())) out.push_back(r);
    }
    return out;
  }

  std::vector<tl::SkinnedMeshRenderer*> RenderersOf(tl::GameObject* go) {
    return go ? go->GetComponentsInChildren<tl::SkinnedMeshRenderer>(true) : std::vector<tl::SkinnedMeshRenderer*>{};
  }

  tl::Resources resources;
  std::unique_ptr<tl::SdlRenderer> renderer;
  std::optional<tl::DataFolder> folder;
  tl::Engine engine;
  tl::AssetSystem* assets = nullptr;
  GameManager* hub = nullptr;
  tl::Camera* camera = nullptr;
  tl::GameObject* landing = nullptr;
  tl::GameObject* shadow = nullptr;
  CharcMakerNAnim* presenter = nullptr;
  std::optional<FlakyCharacterAssets> flaky;  // outlives the engine's shutdown, which releases through it
};

}  // namespace chartest
