#pragma once
// The lobby scene document as the app loads it, for tests that draw the real lobby without a server.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/prefab/prefab_document.hpp"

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

}  // namespace lobbytest
