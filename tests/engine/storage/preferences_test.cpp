/*
 * Covers the preference store and the static facade in front of it. The tests write values through
 * one store, let it save explicitly or on destruction, and then open a second store on the same
 * file, so what they read has really passed through the disk. Damaged files are fed in from a
 * table to check that loading logs a warning and leaves a usable store. The facade test depends on
 * order: values set before a store is installed must reappear once that store has closed.
 */
#include "engine/storage/preferences.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "engine/platform/recording_log_sink.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/file_io.hpp"
#include "engine/storage/player_prefs.hpp"
#include "tests/engine/storage/temp_folder.hpp"

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  std::string File() const { return folder.path + "/prefs.json"; }

  tl::testing::TempFolder folder;
};

TEST_F(PreferencesTest, SavedValuesComeBackWithTheirTypes) {
  {
    // This store is opened through the folder and the later one through the file path, so the test
    // also shows that both lead to the same prefs.json.
    const tl::DataFolderResult opened = tl::DataFolder::Open(folder.path);
    ASSERT_TRUE(opened.ok());
    tl::Preferences prefs(*opened.folder);
    prefs.SetInt("WinCount", 3);
    prefs.SetInt("Negative", -7);
    prefs.SetFloat("longestDistance", 1234.5f);
    prefs.SetFloat("tiny", 0.1f);
    prefs.SetString("LastRateAndReviewClicked", "5249392345912\n\"quoted\"");
    prefs.SetString("fcmUpdated", "yes");
    // The same key is set with two types; the later string must replace the integer rather than
    // sit beside it.
    prefs.SetInt("replaced", 1);
    prefs.SetString("replaced", "now a string");
    prefs.DeleteKey("fcmUpdated");
    ASSERT_TRUE(prefs.Save().ok());
  }
  struct stat info {};
  ASSERT_EQ(stat(File().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  tl::Preferences again(File());
  EXPECT_EQ(again.GetInt("WinCount", 0), 3);
  EXPECT_EQ(again.GetInt("Negative", 0), -7);
  EXPECT_EQ(again.GetFloat("longestDistance", 0.0f), 1234.5f);
  // The comparison is exact, so 0.1f must survive the trip through the file without losing a bit.
  EXPECT_EQ(again.GetFloat("tiny", 0.0f), 0.1f);
  EXPECT_EQ(again.GetString("LastRateAndReviewClicked"), "5249392345912\n\"quoted\"");
  EXPECT_FALSE(again.HasKey("fcmUpdated"));
  EXPECT_EQ(again.GetString("replaced"), "now a string");
  // Another type or a missing key gives the caller's default.
  EXPECT_EQ(again.GetInt("replaced", 42), 42);
  // An integer is not converted on request: the stored 3 is ignored and the default 2.5 comes
  // back.
  EXPECT_EQ(again.GetFloat("WinCount", 2.5f), 2.5f);
  EXPECT_EQ(again.GetInt("ShouldAskForReview", 1), 1);
}

TEST_F(PreferencesTest, PendingChangesAreSavedWhenTheStoreCloses) {
  { tl::Preferences(File()).SetInt("LaunchCount", 2); }
  // The temporary store above was destroyed at the end of its statement without a call to Save, so
  // the 2 found here was written by its destructor.
  EXPECT_EQ(tl::Preferences(File()).GetInt("LaunchCount"), 2);
  {
    tl::Preferences prefs(File());
    prefs.DeleteAll();
  }
  EXPECT_FALSE(tl::Preferences(File()).HasKey("LaunchCount"));
}

TEST_F(PreferencesTest, AFailedSaveKeepsTheChangesForTheNextSave) {
  const std::string nested = folder.path + "/later";
  // The parent folder does not exist yet, and saving reports that instead of creating it.
  tl::Preferences prefs(nested + "/prefs.json");
  prefs.SetInt("endlessLife", 0);
  {
    tl::RecordingLogSink log;
    EXPECT_EQ(prefs.Save().error, tl::FileError::NotFound);
    EXPECT_TRUE(log.Contains("Cannot save the preferences", tl::LogLevel::Warn));
  }
  std::filesystem::create_directory(nested);
  ASSERT_TRUE(prefs.Save().ok());
  // The default 1 differs from the stored 0, so a lost key could not pass for a saved one.
  EXPECT_EQ(tl::Preferences(nested + "/prefs.json").GetInt("endlessLife", 1), 0);
}

// In the cases where entries survive, the content holds a readable "kept" next to a "WinCount"
// that cannot be read as an int.
struct DamagedCase {
  const char* what;
  std::string content;
  bool wholeFileDamaged;  // false: the readable entries survive
  friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.what; }
};

class PreferencesDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(PreferencesDamaged, GiveAnEmptyStoreAndALogLine) {
  const DamagedCase& c = GetParam();
  tl::testing::TempFolder folder;
  const std::string file = folder.path + "/prefs.json";
  ASSERT_TRUE(tl::WriteFileAtomic(file, c.content).ok());

  // The sink has to exist before the store, because the warning is logged while the constructor
  // loads the file.
  tl::RecordingLogSink log;
  tl::Preferences prefs(file);
  EXPECT_TRUE(log.Contains(c.wholeFileDamaged ? "damaged" : "Skipped", tl::LogLevel::Warn)) << c.what;
  EXPECT_EQ(prefs.HasKey("kept"), !c.wholeFileDamaged) << c.what;
  EXPECT_EQ(prefs.GetInt("WinCount", -1), -1) << c.what;

  // A store that met damaged content must still accept changes and write a file that loads again.
  prefs.SetInt("WinCount", 1);
  ASSERT_TRUE(prefs.Save().ok());
  EXPECT_EQ(tl::Preferences(file).GetInt("WinCount"), 1) << c.what;
}

// The garbage case states its length of 4 because the text starts with a zero byte. In the last
// case 99999999999 exceeds 2147483647, the largest 32-bit int, so that entry is skipped while
// "kept" stays.
INSTANTIATE_TEST_SUITE_P(
    Table, PreferencesDamaged,
    ::testing::Values(DamagedCase{"empty file", "", true}, DamagedCase{"truncated", R"({"WinCount": 3, "kep)", true},
                      DamagedCase{"binary garbage", std::string("\x00\xff\xfe{", 4), true},
                      DamagedCase{"not an object", "[1, 2, 3]", true},
                      DamagedCase{"entries of other kinds", R"({"kept": 1, "WinCount": [3], "x": null, "b": true})",
                                  false},
                      DamagedCase{"integer out of range", R"({"kept": "s", "WinCount": 99999999999})", false}));

TEST(PlayerPrefs, ForwardsToTheInstalledStoreAndFallsBackWhenItCloses) {
  tl::testing::TempFolder folder;
  tl::PlayerPrefs::SetInt("WinCount", 9);  // the in-memory store
  {
    tl::Preferences store(folder.path + "/prefs.json");
    tl::PlayerPrefs::Install(&store);
    // The 9 set earlier must not show through: an installed store replaces the in-memory one and
    // is not layered over it.
    EXPECT_FALSE(tl::PlayerPrefs::HasKey("WinCount"));
    tl::PlayerPrefs::SetInt("WinCount", 1);
    tl::PlayerPrefs::SetFloat("volume", 0.5f);
    tl::PlayerPrefs::SetString("OldAppVersion", "11");
    EXPECT_EQ(store.GetInt("WinCount"), 1);
    EXPECT_EQ(tl::PlayerPrefs::GetFloat("volume"), 0.5f);
    EXPECT_EQ(tl::PlayerPrefs::GetString("OldAppVersion"), "11");
    tl::PlayerPrefs::DeleteKey("volume");
    EXPECT_TRUE(tl::PlayerPrefs::Save().ok());
  }
  // The closed store left the facade: calls reach the in-memory store, not freed memory.
  EXPECT_EQ(tl::PlayerPrefs::GetInt("WinCount"), 9);
  // The facade's state is static and outlives this test, so the in-memory store is emptied here.
  tl::PlayerPrefs::DeleteAll();
  EXPECT_FALSE(tl::PlayerPrefs::HasKey("WinCount"));

  tl::Preferences reopened(folder.path + "/prefs.json");
  // The file holds the 1 set while the store was installed, not the 9 kept in memory.
  EXPECT_EQ(reopened.GetInt("WinCount"), 1);
  EXPECT_FALSE(reopened.HasKey("volume"));
}

}  // namespace
