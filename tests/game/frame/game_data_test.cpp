/*
 * Checks how the game's records are kept on disk, first through GameData alone on a temporary
 * folder and then through GameDataManager living in a scene next to GameManager. Where the stored
 * value matters, the tests read it back through a second GameData or through
 * GameData::RetrieveData, so that it comes from the file and not from memory. Damaged files are
 * put in place as raw bytes before a load. For the manager tests the folder is registered as a
 * service first, a test may then prepare files, and Start() builds the objects and runs one frame.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/recording_log_sink.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/file_io.hpp"
#include "engine/storage/player_prefs.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "tests/engine/storage/temp_folder.hpp"
#include "tests/game/frame/frame_test_support.hpp"

namespace {

namespace fs = std::filesystem;

// Puts exact bytes in a file without going through GameData. The stream is a temporary that closes
// at the end of the statement, so the bytes are in the file before the caller's next load.
void WriteRaw(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The constructor already loads once, so a test body starts after a first load: default settings
// written, no player record yet.
class GameDataTest : public ::testing::Test {
 protected:
  GameDataTest() : data(folder.path) { data.LoadData(); }
  // The name carries its own leading slash, since it is joined to the folder path as it is.
  std::string Path(const char* name) const { return folder.path + name; }

  // Declared before data, which is built from its path. Members are destroyed in reverse order, so
  // the folder also outlasts data.
  tl::testing::TempFolder folder;
  GameData data;
};

TEST_F(GameDataTest, FirstLoadWritesTheDefaultSettingsAndGivesAFreshPlayer) {
  EXPECT_TRUE(fs::exists(Path("/usersets.dat")));
  // A first load writes a file for the settings only; the player record gets one when something
  // saves it.
  EXPECT_FALSE(fs::exists(Path("/mydata.dat")));
  EXPECT_EQ(data.userSettings, UserSettings{});
  EXPECT_TRUE(data.userSettings.playerDirection);
  EXPECT_EQ(data.player_details, Player_Details{});
  EXPECT_EQ(GameData::RetrieveData<UserSettings>(Path("/usersets.dat")), UserSettings{});
}

TEST_F(GameDataTest, RecordsRoundTripAndThePlayerRecordIsOwnerOnly) {
  Player_Details player;
  player.guestUser = true;
  player.coin_balance = 1234;
  player.energy = 7;
  // The two escaped bytes are one non-ASCII letter in UTF-8, so this checks that such a name
  // survives saving and loading.
  player.nickname = "Kai \xC3\xA9";
  player._token = "tok";
  player._fcmToken = "fcm";
  player._emailId = "kai@example.com";
  player._orvaleId = "A-1";
  data.SavePlayerData(player);
  UserSettings settings{false, true, 0.25f, 0.5f, false, 2};
  data.SaveUserSettingsData(settings);
  // The last field is itself JSON text with quotes inside, so saving has to escape it and loading
  // has to give back the same string.
  const SurfResultData run{"g-77", "", R"({"score":840,"coins":14})"};
  data.SaveSurfData(run);

  // A second object starts with nothing in memory, so equal records show that the files were read.
  GameData reread(folder.path);
  reread.LoadData();
  EXPECT_EQ(reread.player_details, player);
  EXPECT_EQ(reread.userSettings, settings);
  EXPECT_EQ(reread.RetriveSurfData(), run);

  struct stat info {};
  ASSERT_EQ(stat(Path("/mydata.dat").c_str(), &info), 0);
  // The mask drops the file type bits. 0600 is read and write for the owner and nothing for group
  // or others; the record holds the login token.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(GameDataTest, ADamagedRecordGivesAFreshOneAndALogLine) {
  // The entries fail in different ways: text that is not JSON, an object cut off inside a key,
  // valid JSON that is an array instead of an object, an empty file, and bytes that are not UTF-8.
  const char* contents[] = {"garbage",
                            "{\"coin_balance\": 12, \"nick",  // truncated
                            "[1, 2]",
                            "",
                            "\xFF\xFE\x01"};
  for (const char* bytes : contents) {
    SCOPED_TRACE(bytes);
    WriteRaw(Path("/mydata.dat"), bytes);
    WriteRaw(Path("/usersets.dat"), bytes);
    // A new sink for each round, made before the load, so a line logged for an earlier entry
    // cannot satisfy the checks below.
    tl::RecordingLogSink logs;
    GameData reread(folder.path);
    reread.LoadData();
    EXPECT_EQ(reread.player_details, Player_Details{});
    EXPECT_EQ(reread.userSettings, UserSettings{});
    EXPECT_TRUE(logs.Contains("/mydata.dat", tl::LogLevel::Error));
    EXPECT_TRUE(logs.Contains("/usersets.dat", tl::LogLevel::Error));
  }
}

// Wrong types are handled field by field, unlike text that does not parse: coin_balance holds a
// string and falls back to 0 with a warning that names it, while nickname and _token from the same
// file are kept.
TEST_F(GameDataTest, AFieldOfTheWrongTypeIsResetAloneAndNamed) {
  WriteRaw(Path("/mydata.dat"), "{\"coin_balance\": \"lots\", \"nickname\": \"Kai\", \"_token\": \"t-1\"}");
  tl::RecordingLogSink logs;
  GameData reread(folder.path);
  reread.LoadData();
  EXPECT_EQ(reread.player_details.coin_balance, 0);
  EXPECT_EQ(reread.player_details.nickname, "Kai");
  EXPECT_EQ(reread.player_details._token, "t-1");
  EXPECT_TRUE(logs.Contains("coin_balance", tl::LogLevel::Warn));
}

// Reading a damaged pending result returns an empty one and moves the file to a name ending in
// .damaged. HasSurfData() is true before the read, because the file exists, and false after it, so
// the bad file is not met again.
TEST_F(GameDataTest, ADamagedPendingResultIsMovedAsideNotDeleted) {
  WriteRaw(Path("/lastsurfdata.dat"), "{\"game_id\": \"g-1\", \"res");
  tl::RecordingLogSink logs;
  EXPECT_TRUE(data.HasSurfData());
  EXPECT_EQ(data.RetriveSurfData(), SurfResultData{});
  EXPECT_FALSE(data.HasSurfData());
  ASSERT_TRUE(fs::exists(Path("/lastsurfdata.dat.damaged")));
  EXPECT_EQ(tl::ReadFile(Path("/lastsurfdata.dat.damaged")).bytes, "{\"game_id\": \"g-1\", \"res");

  WriteRaw(Path("/lastsurfdata.dat"), "again");  // a second damaged copy keeps the first
  // Called for its side effect: the name .damaged is taken, so this copy goes to .damaged.1 and
  // the first one keeps its bytes.
  data.RetriveSurfData();
  EXPECT_TRUE(fs::exists(Path("/lastsurfdata.dat.damaged.1")));
  EXPECT_EQ(tl::ReadFile(Path("/lastsurfdata.dat.damaged")).bytes, "{\"game_id\": \"g-1\", \"res");
}

TEST_F(GameDataTest, HasSurfDataFollowsTheFile) {
  EXPECT_FALSE(data.HasSurfData());
  data.SaveSurfData({"g-2", "", "{}"});
  EXPECT_TRUE(data.HasSurfData());
  data.DeleteSurfData();
  EXPECT_FALSE(data.HasSurfData());
  data.DeleteSurfData();  // nothing to delete: no harm
}

// The three records are treated in three ways: the player file is removed, the settings file is
// written again with the defaults, and the pending result stays readable.
TEST_F(GameDataTest, ClearAllDataKeepsThePendingResult) {
  Player_Details player;
  player._token = "tok";
  data.SavePlayerData(player);
  data.SaveUserSettingsData({false, false, 0.f, 0.f, false, 1});
  data.SaveSurfData({"g-3", "", "{}"});

  data.clearAllData();
  EXPECT_EQ(data.player_details._token, "");
  EXPECT_FALSE(fs::exists(Path("/mydata.dat")));
  EXPECT_EQ(data.userSettings, UserSettings{});
  EXPECT_EQ(GameData::RetrieveData<UserSettings>(Path("/usersets.dat")), UserSettings{});
  EXPECT_EQ(data.RetriveSurfData().game_id, "g-3");
}

// Loading and saving must also work with no folder: the player file path stays empty and no
// pending result is reported.
TEST(GameDataWithoutFolder, KeepsRecordsInMemoryOnly) {
  GameData data("");
  data.LoadData();
  data.SavePlayerData({});
  EXPECT_TRUE(data.playerDataFile.empty());
  EXPECT_FALSE(data.HasSurfData());
}

// The manager in a scene, with the hub beside it as at start-up.
class GameDataManagerTest : public tl::testing::LobbyFixture {
 protected:
  GameDataManagerTest() {
    auto opened = tl::DataFolder::Open(folder.path);
    dataFolder.emplace(*opened.folder);
    // The service is a pointer into this fixture's optional, so the DataFolder has to stay in
    // place until the engine has shut down.
    engine.SetService<tl::DataFolder>(&*dataFolder);
  }
  // The live manager saves when destroyed: end the scenes while the folder still exists.
  ~GameDataManagerTest() override { engine.Shutdown(); }
  // Kept apart from the constructor so that a test can put files in the folder before the manager
  // first loads them.
  GameDataManager* Start() {
    tl::GameObject* go = tl::CreateGameObject("Managers");
    // Added before the data manager: the hub sets playerDirection to 1 on creation, and the loaded
    // settings have to come after that.
    hub = go->AddComponent<GameManager>();
    manager = go->AddComponent<GameDataManager>();
    engine.Tick();
    return manager;
  }
  std::string Path(const char* name) const { return folder.path + name; }

  tl::testing::TempFolder folder;
  std::optional<tl::DataFolder> dataFolder;
  GameManager* hub = nullptr;
  GameDataManager* manager = nullptr;
};

TEST_F(GameDataManagerTest, FirstLaunchWritesDefaultsAndSurfsWithDirectionMinusOne) {
  Start();
  EXPECT_EQ(GameDataManager::instance, manager);
  EXPECT_TRUE(fs::exists(Path("/usersets.dat")));
  // The hub sets 1 when it is created; the settings' default (true) turns it to −1 once data loads.
  EXPECT_EQ(hub->playerDirection, -1);
  EXPECT_EQ(manager->Token(), "");
}

TEST_F(GameDataManagerTest, SavedSettingsPickTheSurfSide) {
  UserSettings settings;
  settings.playerDirection = false;
  // Saved before Start(), so the load finds false instead of the default true, and the direction
  // stays 1 instead of turning to −1.
  GameData::SaveData(Path("/usersets.dat"), settings);
  Start();
  EXPECT_EQ(hub->playerDirection, 1);
}

TEST_F(GameDataManagerTest, WritersSaveAtOnceExceptTheEmailOnly) {
  Start();
  manager->UpdatePlayerDetails("a@b.c", "tok", "aid-1");
  manager->UpdatePlayerCoins(50);
  manager->UpdatePlayerEnergyCan(3);
  manager->UpdatePlayerName("Kai");
  manager->UpdateNickNameBtnsStatus("Y", "2d");
  // The one writer that changes memory only. It comes last so that no saving call follows it
  // before the file is read.
  manager->UpdatePlayerEmail("other@b.c");
  const auto stored = GameData::RetrieveData<Player_Details>(Path("/mydata.dat"));
  EXPECT_EQ(stored._emailId, "a@b.c");
  EXPECT_EQ(stored._token, "tok");
  EXPECT_EQ(stored._orvaleId, "aid-1");
  EXPECT_EQ(stored.coin_balance, 50);
  EXPECT_EQ(stored.energy, 3);
  EXPECT_EQ(stored.nickname, "Kai");
  EXPECT_EQ(stored.cs_btn, "Y");
  EXPECT_EQ(stored.rem_time, "2d");
  EXPECT_EQ(manager->EmailId(), "other@b.c");
  EXPECT_EQ(manager->Gid(), "aid-1");
}

TEST_F(GameDataManagerTest, ANewPushTokenIsUploadedAgain) {
  Start();
  manager->UpdateFCMToken("t1");
  tl::PlayerPrefs::SetInt("fcmUpdated", 1);
  // The flag marks the token as uploaded. The same token leaves it alone, while the different one
  // below removes it and is saved.
  manager->UpdateFCMToken("t1");
  EXPECT_TRUE(tl::PlayerPrefs::HasKey("fcmUpdated"));
  manager->UpdateFCMToken("t2");
  EXPECT_FALSE(tl::PlayerPrefs::HasKey("fcmUpdated"));
  EXPECT_EQ(GameData::RetrieveData<Player_Details>(Path("/mydata.dat"))._fcmToken, "t2");
}

TEST_F(GameDataManagerTest, SetPlayerDataTakesOnlyTheDashboardFields) {
  Start();
  manager->UpdatePlayerDetails("a@b.c", "tok", "aid-1");
  manager->UpdatePlayerEnergyCan(4);
  Player_Details dashboard;
  dashboard.nickname = "Kai";
  dashboard.coin_balance = 900;
  dashboard.cs_btn = "N";
  dashboard.rem_time = "1d";
  // Energy and token differ from the live record on purpose: SetPlayerData() must leave 4 and
  // "tok" in place.
  dashboard.energy = 99;
  dashboard._token = "other";
  manager->SetPlayerData(dashboard);
  const Player_Details& p = manager->player_data();
  EXPECT_EQ(p.nickname, "Kai");
  EXPECT_EQ(p.coin_balance, 900);
  EXPECT_EQ(p.cs_btn, "N");
  EXPECT_EQ(p.rem_time, "1d");
  EXPECT_EQ(p.energy, 4);
  EXPECT_EQ(p._token, "tok");
  EXPECT_EQ(p._emailId, "a@b.c");
  EXPECT_EQ(GameData::RetrieveData<Player_Details>(Path("/mydata.dat")).coin_balance, 0);  // not saved here
}

TEST_F(GameDataManagerTest, PauseSavesBothRecordsAndClearAllDataLogsOut) {
  Start();
  manager->UpdatePlayerDetails("a@b.c", "tok", "aid-1");
  // The accessors return references, so these two edits change memory without saving; the pause
  // event is what writes them to the files.
  manager->userSettings().Music = false;
  manager->player_data().coin_balance = 77;
  engine.SendApplicationPause(true);
  EXPECT_FALSE(GameData::RetrieveData<UserSettings>(Path("/usersets.dat")).Music);
  EXPECT_EQ(GameData::RetrieveData<Player_Details>(Path("/mydata.dat")).coin_balance, 77);

  manager->gameData.SaveSurfData({"g-9", "", "{}"});
  manager->ClearAllData();
  EXPECT_EQ(manager->Token(), "");
  EXPECT_TRUE(manager->userSettings().Music);
  EXPECT_TRUE(manager->gameData.HasSurfData());
}

TEST_F(GameDataManagerTest, ALaterCopyRemovesItselfAndTheLiveOneSavesWhenDestroyed) {
  Start();
  // The copy finds a live instance and must give way to it, so the static pointer still names the
  // first manager after the frame.
  tl::GameObject* copy = tl::CreateGameObject("Managers (copy)");
  copy->AddComponent<GameDataManager>();
  engine.Tick();
  EXPECT_EQ(GameDataManager::instance, manager);
  manager->player_data().energy = 12;
  // Nothing has saved the energy of 12 yet, so finding it in the file afterwards proves the save
  // on destruction.
  tl::Destroy(manager->gameObject());
  engine.Tick();
  EXPECT_EQ(GameDataManager::instance, nullptr);
  EXPECT_EQ(GameData::RetrieveData<Player_Details>(Path("/mydata.dat")).energy, 12);
}

/// Records the popups the hub would show.
class RecordingPopup : public IPopupPresenter {
 public:
  std::vector<std::string> shown;
  void ShowPopup(const std::string& message, const std::string& title, const std::string&, const std::string&, bool,
                 std::function<void()>, std::function<void()>, std::function<void()>, bool) override {
    shown.push_back(title + "|" + message);
  }
  void ForceClosePopUp() override {}
};

TEST_F(GameDataManagerTest, ARecordThatCannotBeWrittenIsToldOnceAndKeptInMemory) {
  Start();
  // A folder where the record should be: every write of it fails, as on a storage that refuses it.
  fs::remove(Path("/mydata.dat"));
  // The inner folder keeps the outer one from being empty, so a plain remove of that path fails as
  // well.
  fs::create_directories(Path("/mydata.dat/blocked"));
  manager->UpdatePlayerCoins(70);  // before the popup exists: told once it does
  engine.Tick();
  RecordingPopup popup;
  hub->popupManager.Set(&popup);
  engine.Tick();
  manager->UpdatePlayerCoins(80);
  manager->UpdatePlayerName("Kai");
  engine.Tick();
  // Three writes failed, one before the popup was set and two after it, yet one message is shown.
  // ASSERT stops here if the list is empty, because the next line reads its first entry.
  ASSERT_EQ(popup.shown.size(), 1u);
  EXPECT_EQ(popup.shown[0], std::string("ALERT|") + GameDataManager::kCannotSaveMessage);
  EXPECT_EQ(manager->player_data().coin_balance, 80);
  EXPECT_EQ(manager->player_data().nickname, "Kai");
  // The popup is a local and is gone before the fixture shuts the engine down, so the hub must not
  // keep a pointer to it.
  hub->popupManager.Clear();
  // Frees the path again for the save the manager makes at shutdown.
  fs::remove_all(Path("/mydata.dat"));
}

}  // namespace
