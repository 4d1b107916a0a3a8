/*
 * Checks reminders from scheduling to the player's click: the time they fall on, their storage in
 * a file between runs, their delivery through a presenter, and the user timers that can deliver
 * them while the game is closed. The presenter and the timers are recorders that write each call
 * into one list of lines, so a test can compare the whole sequence. Time is a plain number moved
 * by hand, and building another scheduler on the same path plays the next start of the game.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/services/notification_scheduler.hpp"
#include "engine/services/user_timers.hpp"
#include "tests/engine/services/local_time_support.hpp"

#include "tests/engine/storage/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

/// Local time in a zone with daylight saving, for the calendar cases.
class InBerlin : public ::testing::Test {
 protected:
  static std::time_t Local(int year, int month, int day, int hour, int minute) {
    return tl::testing::LocalTime(year, month, day, hour, minute);
  }
  // Includes the weekday, so a wrong date shows up twice. The text takes 23 characters and its end
  // mark, which fits the buffer.
  static std::string Show(std::time_t t) {
    char text[32];
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%a %Y-%m-%d %H:%M:%S", &tm);
    return text;
  }
  // Sets the zone before a test body builds its times and puts the old one back afterwards.
  tl::testing::ScopedTimeZone zone;
};

TEST_F(InBerlin, ReminderTimesFallOnLocalCalendarDaysAt1900) {
  struct Case {
    std::time_t now;
    int days;
    std::string expected;
  };
  // Days are counted on the calendar, not as 24-hour steps: from Monday 21:30, two days on is
  // Wednesday 19:00, only 45.5 hours later. In the last two cases a day of 23 or 25 hours lies on
  // the way, and adding 86400 seconds per day would miss 19:00 by an hour.
  for (const Case& c : {Case{Local(2026, 6, 1, 21, 30), 2, "Wed 2026-06-03 19:00:00"},  // a Monday evening
                        Case{Local(2026, 6, 1, 21, 30), 6, "Sun 2026-06-07 19:00:00"},
                        Case{Local(2026, 9, 30, 18, 0), 2, "Fri 2026-10-02 19:00:00"},  // over a 30-day month's end
                        Case{Local(2026, 12, 30, 9, 0), 4, "Sun 2027-01-03 19:00:00"},
                        Case{Local(2026, 3, 27, 12, 0), 2, "Sun 2026-03-29 19:00:00"},  // the clocks go forward
                        Case{Local(2026, 10, 24, 12, 0), 2, "Mon 2026-10-26 19:00:00"}}) {
    EXPECT_EQ(Show(tl::NotificationScheduler::LocalDateAt(c.now, c.days, 19)), c.expected);
  }
}

/// A presenter that writes down what it shows and withdraws.
struct RecordingPresenter : tl::NotificationPresenter {
  explicit RecordingPresenter(std::vector<std::string>& lines) : lines(lines) {}
  bool Show(int id, const tl::LocalNotification& n, std::function<void()> o) override {
    // Written before the desktopUp check, so a refused attempt leaves a line too.
    lines.push_back("show " + std::to_string(id) + " " + n.title);
    if (!desktopUp) return false;
    // Kept so that a test can play the click by calling it.
    opened = std::move(o);
    return true;
  }
  void Withdraw(int id) override { lines.push_back("withdraw " + std::to_string(id)); }
  // Refers to the fixture's list, so the record outlives the presenter and gathers the calls made
  // by several schedulers.
  std::vector<std::string>& lines;
  std::function<void()> opened;
  bool desktopUp = true;
};

class NotificationSchedulerTest : public ::testing::Test {
 protected:
  NotificationSchedulerTest() { path = (folder / "reminders.json").string(); }
  // Each call makes a new scheduler on the same file, with a clock that follows now. The scheduler
  // owns the presenter, so last is valid only while that scheduler lives, and the next call points
  // it elsewhere.
  tl::NotificationScheduler Make(bool available = true) {
    auto presenter = std::make_unique<RecordingPresenter>(lines);
    // Taken before the move, which leaves presenter empty.
    last = presenter.get();
    return tl::NotificationScheduler(path, std::move(presenter), available, [this] { return now; });
  }
  static tl::LocalNotification At(std::time_t when, const std::string& title) {
    tl::LocalNotification n;
    n.title = title;
    n.fireTime = when;
    n.intentData = R"({"title":"General Notification","data":"","type":"LN"})";
    return n;
  }
  tl::testing::TempFolder temp;
  fs::path folder{temp.path};
  std::string path;
  // RecordingTimers::Arm subtracts this same number to print offsets, so the two have to change
  // together.
  std::time_t now = 1'000'000;
  std::vector<std::string> lines;
  RecordingPresenter* last = nullptr;
};

TEST_F(NotificationSchedulerTest, RemindersOutliveTheRunAndAreDeliveredOnceWhenDue) {
  int first = 0, second = 0;
  {
    // This scheduler ends with the block, so the next one knows the reminders only from the file.
    auto scheduler = Make();
    scheduler.RegisterChannel({"channel_id", "Default Channel", "Generic notifications", 4});
    first = scheduler.SendNotification(At(now + 100, "Comeback!"), "channel_id");
    second = scheduler.SendNotification(At(now + 200, "Wanna fly?"), "channel_id");
    EXPECT_NE(first, second);
  }
  // Between the two times: the reminder at +100 is now due, the one at +200 is not.
  now += 150;
  auto scheduler = Make();
  EXPECT_EQ(scheduler.CheckScheduledNotificationStatus(first), tl::NotificationStatus::Scheduled);
  last->desktopUp = false;  // no notification service yet: the reminder waits rather than being lost
  EXPECT_EQ(scheduler.DeliverDue(), 0);
  EXPECT_EQ(scheduler.CheckScheduledNotificationStatus(first), tl::NotificationStatus::Scheduled);
  last->desktopUp = true;
  // The result counts the reminders that were really shown: 0 while the desktop refused, 1 now,
  // and 0 on the repeat because the status has become Delivered.
  EXPECT_EQ(scheduler.DeliverDue(), 1);
  EXPECT_EQ(scheduler.DeliverDue(), 0);
  EXPECT_EQ(scheduler.CheckScheduledNotificationStatus(first), tl::NotificationStatus::Delivered);
  EXPECT_EQ(scheduler.CheckScheduledNotificationStatus(second), tl::NotificationStatus::Scheduled);
  EXPECT_EQ(scheduler.CheckScheduledNotificationStatus(99), tl::NotificationStatus::Unknown);

  EXPECT_FALSE(scheduler.GetLastNotificationIntent());
  last->opened();  // the player clicks it
  const auto opened = scheduler.GetLastNotificationIntent();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->title, "Comeback!");
  EXPECT_FALSE(scheduler.GetLastNotificationIntent());  // reported once

  scheduler.CancelNotification(first);
  // An explicit id may be used again after a cancel, and its status goes back to Scheduled.
  scheduler.SendNotificationWithExplicitID(At(now + 500, "Sun, Sand"), "channel_id", first);
  EXPECT_EQ(scheduler.CheckScheduledNotificationStatus(first), tl::NotificationStatus::Scheduled);
  EXPECT_GT(scheduler.SendNotification(At(now, "x"), "channel_id"), second);  // ids are not reused
  // The first show is the refused attempt and the second the delivery. The last reminder sent is
  // due at once but leaves no line, as only DeliverDue shows it here.
  EXPECT_EQ(lines, (std::vector<std::string>{"show 1 Comeback!", "show 1 Comeback!", "withdraw 1"}));
}

TEST_F(NotificationSchedulerTest, WithoutNotificationsNothingIsScheduledOrWritten) {
  auto scheduler = Make(false);
  // Ids start at 1, so 0 can mean that nothing was scheduled.
  EXPECT_EQ(scheduler.SendNotification(At(now, "x"), "channel_id"), 0);
  EXPECT_EQ(scheduler.CheckScheduledNotificationStatus(1), tl::NotificationStatus::Unavailable);
  EXPECT_EQ(scheduler.DeliverDue(), 0);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(NotificationSchedulerTest, AnUnreadableFileStartsAfresh) {
  // The closing brackets are missing, so the text as a whole fails to parse. Even the complete
  // entry with id 4 is not rescued, and numbering begins at 1 again.
  std::ofstream(path) << "{\"notifications\": [{\"id\": \"x\"}, 7, {\"id\": 4, \"title\": \"kept\", \"fire_time\": 5}";
  auto scheduler = Make();
  EXPECT_EQ(scheduler.CheckScheduledNotificationStatus(4), tl::NotificationStatus::Unknown);
  EXPECT_EQ(scheduler.SendNotification(At(now, "x"), "channel_id"), 1);
}

/// User timers that write down what they were asked, answering `available` to the capability.
struct RecordingTimers : tl::UserTimers {
  RecordingTimers(bool available, std::vector<std::string>& lines) : available(available), lines(lines) {}
  bool IsAvailable() const override { return available; }
  bool Arm(const std::string& name, std::time_t when, const std::vector<std::string>& command) override {
    // Keeps only the part of the name after the last dash, which is the reminder's id, and the
    // last argument of the command. A time of 1'000'100 for id 1 gives "arm 1 at +100
    // /home/kai/d".
    lines.push_back("arm " + name.substr(name.rfind('-') + 1) + " at +" + std::to_string(when - 1'000'000) + " " +
                    command.back());
    return true;
  }
  void Disarm(const std::string& name) override { lines.push_back("disarm " + name.substr(name.rfind('-') + 1)); }
  bool available;
  std::vector<std::string>& lines;
};

TEST_F(NotificationSchedulerTest, WhereTheDesktopKeepsUserTimersEachReminderArmsOneElseTheNextStartDelivers) {
  for (const bool timersHere : {true, false}) {
    SCOPED_TRACE(timersHere ? "user timers" : "no user timers");
    // Both passes share one fixture, so without removing the file the second would go on counting
    // ids and not get 1 again.
    fs::remove(path);
    lines.clear();
    // The scheduler receives the address of this object, so it is declared first and destroyed
    // last.
    RecordingTimers timers(timersHere, lines);
    auto scheduler = Make();
    scheduler.DeliverWhileClosedWith(&timers, {"/usr/bin/tidelark", "--deliver-reminders", "--data-dir", "/home/kai/d"});
    EXPECT_EQ(scheduler.DeliversWhileClosed(), timersHere);
    const int id = scheduler.SendNotification(At(now + 100, "Comeback!"), "channel_id");
    // Moving a reminder arms the same timer name again, with no disarm in between.
    scheduler.SendNotificationWithExplicitID(At(now + 300, "Sun, Sand"), "channel_id", id);  // moved
    scheduler.SendNotification(At(now - 5, "Late"), "channel_id");  // already due: the game shows it
    scheduler.CancelNotification(id);
    const std::vector<std::string> armed = {"arm 1 at +100 /home/kai/d", "arm 1 at +300 /home/kai/d", "withdraw 1",
                                            "disarm 1"};
    EXPECT_EQ(lines, timersHere ? armed : std::vector<std::string>{"withdraw 1"});
  }
  // Each data folder names its own timers, and the same one in every run.
  auto other = tl::NotificationScheduler((folder / "other.json").string(), nullptr);
  // The name depends on the file's path and the id. These schedulers are temporaries, so last must
  // not be used after this.
  EXPECT_NE(other.TimerName(1), Make().TimerName(1));
  EXPECT_EQ(Make().TimerName(2), Make().TimerName(2));
}

TEST_F(NotificationSchedulerTest, TheReminderWhoseActionStartedTheGameIsReportedOnce) {
  int id = 0;
  {
    auto scheduler = Make();
    id = scheduler.SendNotification(At(now + 100, "Comeback!"), "channel_id");
  }
  // A later start, by the reminder's action, names it.
  auto scheduler = Make();
  // An id that was never given out is refused and leaves no intent behind.
  EXPECT_FALSE(scheduler.OpenedThrough(id + 7));
  EXPECT_FALSE(scheduler.GetLastNotificationIntent());
  // The reminder is not due yet and this scheduler has not shown it; its stored entry is enough to
  // report the title and the intent data.
  EXPECT_TRUE(scheduler.OpenedThrough(id));
  const auto opened = scheduler.GetLastNotificationIntent();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->title, "Comeback!");
  EXPECT_EQ(opened->intentData, R"({"title":"General Notification","data":"","type":"LN"})");
  EXPECT_FALSE(scheduler.GetLastNotificationIntent());
}

}  // namespace
