/*
 * Checks that documents load by relative path, with or without the extension, that an override
 * needs no file, and that paths leading out of the folder yield nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/storage/resources.hpp"

namespace {

TEST(ResourcesTest, FindsDocumentsByPathAndNothingOutsideItsFolder) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("tl-resources-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "lobby.json") << R"({"roots": []})";
  std::ofstream(dir / "GameVfx.png") << "png";
  // This file really exists, so the "../outside" lookups must fail by refusal and not because
  // nothing is there.
  std::ofstream(dir.parent_path() / "outside.json") << "{}";
  tl::Resources resources(dir.string());
  EXPECT_EQ(resources.Load("scenes/lobby"), std::optional<std::string>(R"({"roots": []})"));
  EXPECT_EQ(resources.Load("GameVfx.png"), std::optional<std::string>("png"));
  resources.Override("NetworkConfigSO", "{}");
  EXPECT_EQ(resources.Load("NetworkConfigSO"), std::optional<std::string>("{}"));
  for (const char* bad : {"", "missing", "../outside", "/etc/passwd", "scenes/../../outside"}) {
    EXPECT_FALSE(resources.Load(bad)) << bad;
  }
  fs::remove_all(dir);
  fs::remove(dir.parent_path() / "outside.json");
}

}  // namespace
