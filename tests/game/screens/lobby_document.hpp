#pragma once
// The lobby scene document as the app loads it, for tests that draw the real lobby without a server.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/render_system.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/storage/resources.hpp"
#include "engine/tween/tween_system.hpp"

namespace lobbytest {

/// Puts the resources' prefabs in the library and returns content/resources/scenes/lobby.json with
/// the session flow off (it would talk to a server).
inline nlohmann::json OfflineLobbyDocument() {
  const std::filesystem::path resources = std::filesystem::path(TL_SOURCE_DIR) / "content/resources";
  tl::PrefabLibrary::Instance().AddFolder(resources.string());
  std::ifstream in(resources / "scenes/lobby.json");
  nlohmann::json lobby = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  auto stopFlow = [](auto& self, nlohmann::json& node) -> void {
    if (node.is_object() && node.value("type", "") == "ScreensManager") node["startSessionFlow"] = false;
    if (node.is_structured()) {
      for (auto& child : node) self(self, child);
    }
  };
  stopFlow(stopFlow, lobby);
  return lobby;
}

/// Starts `engine`'s asset system on the build's baked content folder, when the build has one, so the
/// lobby shows its art; returns whether it does.
inline bool StartBakedContent(tl::Engine& engine) {
  const std::filesystem::path content = std::filesystem::path(TL_BINARY_DIR) / "content";
  if (!std::filesystem::exists(content / "catalog.json")) return false;
  tl::AssetSystemConfig config;
  config.builtinCatalogPath = (content / "catalog.json").string();
  config.localContentFolder = content.string();
  engine.EnsureModule<tl::AssetSystem>(engine).InitializeAsync(config);
  return true;
}

/// The services the app gives the lobby (device, input, the resources, a data folder of its own
/// under test-output, a renderer and tweens), for tests that load the shipped lobby document.
class ShippedLobbyFixture : public ::testing::Test {
 protected:
  /// Sets the engine up over `renderer`, with its data in test-output/`dataName`/<test name>.
  void OpenEngine(tl::Renderer& renderer, const std::string& dataName) {
    tl::PlayerPrefs::DeleteAll();
    tl::DeviceInfo::Install(&device);
    engine = std::make_unique<tl::Engine>();
    engine->SetService<tl::Renderer>(&renderer);
    engine->SetService<tl::Input>(&input);
    engine->SetService<tl::Resources>(&resources);
    // A folder a test: ctest runs a fixture's tests side by side.
    const std::filesystem::path data = std::filesystem::path(TL_BINARY_DIR) / "test-output" / dataName /
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    folder = std::move(tl::DataFolder::Open(data.string()).folder);
    ASSERT_TRUE(folder);
    engine->SetService<tl::DataFolder>(&*folder);
    engine->EnsureModule<tl::RenderSystem>(renderer);
    tweens = std::make_unique<tl::TweenSystem>(*engine);
  }
  /// Loads the lobby document as the app does (the session flow off) and runs `frames` frames.
  void LoadLobby(int frames) {
    const nlohmann::json lobby = OfflineLobbyDocument();
    engine->scenes().RegisterScene("Lobby", 0, [this, lobby](tl::Scene& scene) {
      tl::InstantiateScene(lobby, scene, &errors);
    });
    engine->scenes().LoadScene("Lobby");
    Frames(frames);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      input.BeginFrame();
      engine->Tick();
    }
  }
  void TearDown() override {
    if (engine) engine->Shutdown();
    tweens.reset();
    engine.reset();
    tl::DeviceInfo::Install(nullptr);
  }

  tl::FakeDeviceInfo device;
  tl::Input input;
  tl::Resources resources{std::string(TL_SOURCE_DIR) + "/content/resources"};
  std::optional<tl::DataFolder> folder;
  std::unique_ptr<tl::Engine> engine;
  std::unique_ptr<tl::TweenSystem> tweens;
  std::vector<std::string> errors;
};

}  // namespace lobbytest
