/*
 * Plays several starts of the game in a row and checks what the reminder controller leaves behind:
 * the ids in the player preferences and the entries in the reminder file. Each simulated start
 * builds a new scheduler over the same file, so only the file and the preferences carry state from
 * one start to the next. The scheduler's clock reads `now`, which a test moves between starts to
 * decide which reminders are still waiting.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.hpp"
#include "engine/services/notification_scheduler.hpp"
#include "engine/storage/player_prefs.hpp"
#include "game/frame/game_manager.hpp"
#include "game/services/local_notification_controller.hpp"
#include "tests/engine/services/local_time_support.hpp"
#include "tests/game/frame/frame_test_support.hpp"

namespace {

namespace fs = std::filesystem;

class LocalNotificationControllerTest : public tl::testing::LobbyFixture {
 protected:
  LocalNotificationControllerTest() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tl-ln-XXXXXX";
    folder = ::mkdtemp(pattern);
    // It is already past 19:00, yet the first reminder is due on 3 June at 19:00: the two days
    // count from the calendar date, not as 48 hours.
    now = Local(2026, 6, 1, 21, 30);  // a Monday evening
  }
  ~LocalNotificationControllerTest() override { fs::remove_all(folder); }
  static std::time_t Local(int year, int month, int day, int hour, int minute) {
    return tl::testing::LocalTime(year, month, day, hour, minute);
  }
  /// One start of the game: the controller acts at its first frame, then the game closes.
  void StartGame(bool available = true) {
    tl::NotificationScheduler scheduler((folder / "reminders.json").string(), nullptr, available, [this] { return now; });
    tl::GameObject* go = tl::CreateGameObject("Services");
    auto* controller = go->AddComponent<LocalNotificationController>();
    controller->SetScheduler(&scheduler);
    engine.Tick();
    // The controller was given the address of a local scheduler, so the object is destroyed and
    // one more tick run before that scheduler leaves scope.
    tl::Destroy(go);
    engine.Tick();
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    // A fallback of -1 marks a key that is not stored, since the ids handed out here start at 1.
    for (const char* key : LocalNotificationController::kIdKeys) ids.push_back(tl::PlayerPrefs::GetInt(key, -1));
    return ids;
  }
  /// The reminders on file: id -> local fire time.
  std::map<int, std::string> OnFile() const {
    std::ifstream in(folder / "reminders.json");
    // With exceptions off, a missing or broken file gives a discarded value, which is not an
    // object, so the result is an empty map.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    std::map<int, std::string> times;
    if (doc.is_object())
      for (const auto& n : doc["notifications"]) times[n["id"].get<int>()] = n["fire_local"].get<std::string>();
    return times;
  }

  // As a member it is in force before the constructor body makes its first local time.
  tl::testing::ScopedTimeZone zone;
  fs::path folder;
  std::time_t now = 0;
};

TEST_F(LocalNotificationControllerTest, AFirstStartSchedulesThreeRemindersAt1900TwoFourAndSixDaysAhead) {
  StartGame();
  const std::vector<int> ids = Ids();
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(OnFile(), (std::map<int, std::string>{
                          {1, "2026-06-03 19:00:00"}, {2, "2026-06-05 19:00:00"}, {3, "2026-06-07 19:00:00"}}));
  std::ifstream in(folder / "reminders.json");
  const nlohmann::json first = nlohmann::json::parse(in)["notifications"][0];
  EXPECT_EQ(first["data"], R"({"title":"General Notification","data":"","type":"LN"})");
  EXPECT_EQ(first["small_icon"], "icon_0");
  bool inTable = false;
  for (std::size_t i = 0; i < LocalNotificationController::kMessageCount; ++i) {
    // Title and text must match at the same index; a title from one row with the text of another
    // does not count.
    inTable = inTable || (first["title"] == LocalNotificationController::generalNotificationMessageTitles[i] &&
                          first["text"] == LocalNotificationController::genaralNotificationMessageText[i]);
  }
  EXPECT_TRUE(inTable) << first.dump();
}

TEST_F(LocalNotificationControllerTest, LaterStartsMoveTheSameRemindersAndReplaceOneThatWasShown) {
  StartGame();
  now = Local(2026, 6, 2, 8, 0);
  StartGame();  // all three still waiting
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
  // Two days from 2 June: the waiting reminder moved from 3 to 4 June and kept its id.
  EXPECT_EQ(OnFile().at(1), "2026-06-04 19:00:00");
  now = Local(2026, 6, 4, 20, 0);  // the first one was due an hour ago
  StartGame();
  // The shown reminder's replacement takes id 1 again, and the file still holds exactly three
  // entries, now two, four and six days after 4 June.
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(OnFile(), (std::map<int, std::string>{
                          {1, "2026-06-06 19:00:00"}, {2, "2026-06-08 19:00:00"}, {3, "2026-06-10 19:00:00"}}));
}

TEST_F(LocalNotificationControllerTest, AMissingIdKeySchedulesThreeNewOnesAndTheOldOnesStay) {
  StartGame();
  tl::PlayerPrefs::DeleteKey("LN1");
  StartGame();
  // One missing key out of three is enough for a whole new set, 4 to 6; with 1 to 3 left on file
  // that makes six entries.
  EXPECT_EQ(Ids(), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(OnFile().size(), 6u);
}

TEST_F(LocalNotificationControllerTest, WithoutNotificationsNothingIsScheduledOrKept) {
  StartGame(false);
  EXPECT_EQ(Ids(), (std::vector<int>{-1, -1, -1}));
  EXPECT_FALSE(fs::exists(folder / "reminders.json"));
}

}  // namespace
