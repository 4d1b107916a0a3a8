// The settings assets of the build that the frame reads by resource name: the game-over lines and the
// names of the player's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "engine/core/random.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/resources.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/game_over_texts.hpp"
#include "tests/engine/storage/temp_folder.hpp"
#include "tests/game/frame/frame_test_support.hpp"

namespace {

namespace fs = std::filesystem;

// Points at the resources in the source tree, so an edit that breaks a shipped asset fails these
// tests.
tl::Resources kShipped(std::string(TL_SOURCE_DIR) + "/content/resources");

/// A resources folder of the test's own, holding one asset (or none when `bytes` is absent).
struct ResourcesWith {
  ResourcesWith(const std::string& name, const std::optional<std::string>& bytes) : resources(folder.path) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test loads it. Binary mode keeps the bytes exactly as given.
    if (bytes) std::ofstream(folder.path + "/" + name + ".json", std::ios::binary) << *bytes;
  }
  // Must stay declared before resources: members are initialised in declaration order, and
  // resources is built from this folder's path.
  tl::testing::TempFolder folder;
  tl::Resources resources;
};

// Position alone links an obstacle to its lines. Inserting or moving a group in the asset would
// give other obstacles the wrong lines, for example Shark, whose id is 10.
TEST(SettingsAssets, TheShippedGameOverLinesHaveOneGroupPerObstacleInIdOrder) {
  // Obstacle ids, in order: the group index is the id an obstacle carries.
  const char* obstacles[] = {"Corals", "WaterCan",   "OilCan",     "Cone",      "Seabuoy",
                             "Coconut", "SeaBall",   "CannonRock", "LavaRock",  "Kraken",
                             "Shark",   "PufferFish", "Submarine", "Surfer"};
  const GameOverTexts texts = GameOverTexts::Load(&kShipped);
  // Stops the test on a wrong count, since the loop below indexes the groups without a bounds
  // check.
  ASSERT_EQ(texts.msg.size(), std::size(obstacles));
  const auto doc = nlohmann::json::parse(*kShipped.Load(GameOverTexts::kResourceName));
  for (std::size_t i = 0; i < std::size(obstacles); ++i) {
    SCOPED_TRACE(obstacles[i]);
    // A group without this key yields an empty string, which fails the comparison instead of
    // throwing.
    EXPECT_EQ(doc["msg"][i].value("obstacle", ""), obstacles[i]);
    EXPECT_FALSE(texts.msg[i].msg.empty());
    for (const std::string& line : texts.msg[i].msg) EXPECT_FALSE(line.empty());
  }
}

TEST(SettingsAssets, TheShippedFileNamesAreTheRecordsOwn) {
  GameData data;
  EXPECT_TRUE(data.LoadConfig(&kShipped));
  // The shipped names must equal the built-in defaults. Otherwise a failed load, which falls back
  // to the defaults, would point the game at other files than the player's saved ones.
  EXPECT_EQ(data.fileNames, GameData::FileNames{});
  EXPECT_EQ(data.fileNames.playerDataFile, "/mydata.dat");
}

TEST(SettingsAssets, AMissingOrDamagedGameOverAssetGivesNoLinesAndALogLine) {
  // The contents fail at successive depths: no file, no JSON, a root that is no object, msg that
  // is no array, a line that is no string, and text cut off inside a string. Each must give an
  // empty set, not a partly filled one.
  const std::optional<std::string> contents[] = {std::nullopt, "garbage", "[1, 2]", R"({"msg": "Wiped out"})",
                                                 R"({"msg": [{"msg": [3]}]})", "{\"msg\": [{\"msg\": [\"cut"};
  for (const auto& bytes : contents) {
    SCOPED_TRACE(bytes.value_or("(missing)"));
    ResourcesWith dir(GameOverTexts::kResourceName, bytes);
    tl::RecordingLogSink log;
    EXPECT_TRUE(GameOverTexts::Load(&dir.resources).msg.empty());
    EXPECT_TRUE(log.Contains("The settings asset GameOverTexts is", tl::LogLevel::Error));
  }
}

TEST(SettingsAssets, ARandomLineComesFromTheAskedGroupOnly) {
  GameOverTexts texts;
  texts.msg = {{{"a", "b", "c"}}, {{}}, {{"only"}}};
  // A fixed seed makes the draws repeatable, and 200 draws from three lines leave practically no
  // chance of missing one.
  tl::Random::InitState(7);
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) seen.insert(texts.RandomLine(0).value_or("none"));
  EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
  EXPECT_EQ(texts.RandomLine(2), "only");
  // Group 1 exists but has no lines, 3 is one past the last group and -1 lies before the first;
  // none of them may yield a line or read outside the table.
  for (int group : {1, 3, -1}) EXPECT_EQ(texts.RandomLine(group), std::nullopt) << group;
}

class GameOverTextTest : public tl::testing::LobbyFixture {
 protected:
  // ChooseGameOverText takes no manager, yet writes to this one's gameOverText, so a GameManager
  // has to exist before the call.
  GameOverTextTest() { hub = tl::CreateGameObject("Hub")->AddComponent<GameManager>(); }
  GameManager* hub = nullptr;
};

TEST_F(GameOverTextTest, AHitSetsALineOfItsObstacleAndAGapKeepsTheTextAsItWas) {
  // The asset is found through the engine's Resources service, so replacing the service replaces
  // the lines in use.
  engine.SetService<tl::Resources>(&kShipped);
  const GameOverTexts shipped = GameOverTexts::Load(&kShipped);
  const auto& sharkLines = shipped.msg.at(10).msg;
  ASSERT_TRUE(GameOverTexts::ChooseGameOverText(10));
  // The line is picked at random, so the test asks only that it belongs to the shark's group.
  EXPECT_NE(std::find(sharkLines.begin(), sharkLines.end(), hub->gameOverText), sharkLines.end()) << hub->gameOverText;

  hub->gameOverText = "You have been wiped out!";
  tl::RecordingLogSink log;
  // The shipped groups cover ids 0 to 13, so 14 is the first id without one.
  EXPECT_FALSE(GameOverTexts::ChooseGameOverText(14));
  EXPECT_EQ(hub->gameOverText, "You have been wiped out!");
  EXPECT_TRUE(log.Contains("GameOverTexts has no line for obstacle 14", tl::LogLevel::Warn));

  ResourcesWith broken(GameOverTexts::kResourceName, "not json");
  engine.SetService<tl::Resources>(&broken.resources);
  // Id 0 has lines in the shipped asset, so a false here shows that the current service is
  // consulted rather than lines kept from the earlier call.
  EXPECT_FALSE(GameOverTexts::ChooseGameOverText(0));
  EXPECT_EQ(hub->gameOverText, "You have been wiped out!");
}

// Names are appended to the data folder's path, so a valid one is a slash and a single plain file
// name. A missing slash, a parent or subfolder, a leading dot or a bare slash refuses the asset.
// The three names must also differ once defaults fill the gaps: "/usersets.dat" collides with the
// default settings file even though the asset does not mention that file.
TEST(SettingsAssets, FileNamesThatAreNotThreeDistinctPlainNamesKeepTheDefaults) {
  struct Case {
    std::optional<std::string> bytes;
    bool taken;
    std::string playerFile;
  };
  const Case cases[] = {
      {R"({"playerDataFile": "/player-b.dat"})", true, "/player-b.dat"},
      {std::nullopt, false, "/mydata.dat"},
      {"garbage", false, "/mydata.dat"},
      {R"({"playerDataFile": 7})", false, "/mydata.dat"},
      {R"({"playerDataFile": "mydata.dat"})", false, "/mydata.dat"},
      {R"({"playerDataFile": "/../mydata.dat"})", false, "/mydata.dat"},
      {R"({"playerDataFile": "/sub/mydata.dat"})", false, "/mydata.dat"},
      {R"({"playerDataFile": "/.hidden"})", false, "/mydata.dat"},
      {R"({"playerDataFile": "/"})", false, "/mydata.dat"},
      {R"({"playerDataFile": "/usersets.dat"})", false, "/mydata.dat"},  // would overwrite the settings
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.value_or("(missing)"));
    ResourcesWith dir(GameData::kResourceName, c.bytes);
    tl::RecordingLogSink log;
    GameData data;
    // Plants a stale name, so a refused asset must restore the default and not merely leave the
    // record as it was.
    data.fileNames.playerDataFile = "/left-over.dat";
    EXPECT_EQ(data.LoadConfig(&dir.resources), c.taken);
    EXPECT_EQ(data.fileNames.playerDataFile, c.playerFile);
    EXPECT_EQ(data.fileNames.userSettingsDataFile, "/usersets.dat");
    // Works in both directions: a refused asset must log this warning and an accepted one must
    // not.
    EXPECT_EQ(log.Contains("The settings asset GameDataConfig is", tl::LogLevel::Warn), !c.taken);
  }
}

class GameDataConfigTest : public tl::testing::LobbyFixture {
 protected:
  GameDataConfigTest() {
    auto opened = tl::DataFolder::Open(data.path);
    dataFolder.emplace(*opened.folder);
    // The service points into the optional, so dataFolder must not be reset or replaced while the
    // engine may use it.
    engine.SetService<tl::DataFolder>(&*dataFolder);
  }
  // The engine belongs to the base class and would outlive this class's members. Shutting it down
  // here ends its objects while the data folder still exists.
  ~GameDataConfigTest() override { engine.Shutdown(); }

  tl::testing::TempFolder data;
  std::optional<tl::DataFolder> dataFolder;
};

TEST_F(GameDataConfigTest, TheManagerReadsAndWritesTheFilesTheAssetNames) {
  // Names only two of the three files; the last check of the test shows that the third keeps its
  // default.
  ResourcesWith dir(GameData::kResourceName, R"({"playerDataFile": "/p.dat", "userSettingsDataFile": "/s.dat"})");
  engine.SetService<tl::Resources>(&dir.resources);
  tl::GameObject* go = tl::CreateGameObject("Managers");
  go->AddComponent<GameManager>();
  auto* manager = go->AddComponent<GameDataManager>();
  engine.Tick();
  EXPECT_TRUE(fs::exists(data.path + "/s.dat"));
  EXPECT_FALSE(fs::exists(data.path + "/usersets.dat"));
  manager->UpdatePlayerCoins(40);
  // Reads the file back with no tick in between, so the new balance must be saved within the call
  // itself.
  EXPECT_EQ(GameData::RetrieveData<Player_Details>(data.path + "/p.dat").coin_balance, 40);
  // By now the names in gameData are full paths, with the data folder already put in front.
  EXPECT_EQ(manager->gameData.surfDataFile, data.path + "/lastsurfdata.dat");
}

}  // namespace
