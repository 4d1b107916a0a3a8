/*
 * Feeds the mission tracker small JSON mission lists and gameplay reports, then checks the
 * progress it keeps and the JSON it would send back. A list is parsed and cached first, and
 * reports then change its entries in place, so the order of reports within a test matters. Counted
 * reports are matched by kind, key and variant, while time and distance arrive together as running
 * totals. The last tests cover the display helpers and malformed input.
 */
#include "game/missions/missions_tracking.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using Json = nlohmann::ordered_json;
using MT = MissionsType;

/// A tracker over the lists of a get_surf "missions" array, with an engine clock the test sets.
struct Tracker {
  // The clock callback holds a pointer to this object, so a copied Tracker would go on reading the
  // clock of the one it came from. Tests therefore build it in place and set clock directly.
  explicit Tracker(const char* missions) {
    tracker.now = [this] { return clock; };
    tracker.CacheCurrentRaceMissionsList(ReadMissionLists(Json::parse(missions)));
  }
  MissionList& M(int list, int mission) { return tracker.missionsList[list].missions[mission]; }
  // Kind and Key are dereferenced unchecked, so the mission must contain both; use it just for
  // entries written in the test's JSON.
  int Progress(int list, int mission, MT kind, int key) { return M(list, mission).Kind(kind)->Key(key)->progress; }
  std::string Sync() {
    std::string json;
    // "(none)" stands for a tracker with nothing to send, which keeps it apart from an empty JSON
    // object.
    return tracker.GetMissionsSyncJson(json) ? json : "(none)";
  }
  MissionsTracking tracker;
  double clock = 0.0;
};

// A report reaches several missions at once. Collecting 1 moves key 0, which takes every
// collectable, and key 1. A boss report of 1 in group ONE moves keys 101 and 1. The final argument
// must equal the kind's v, so the mission with v 0 ignores a boss report made with 1. A kind can
// be given by number or by name, as "1" and "Collectables" show.
TEST(MissionsTracking, AReportCountsOnTheAnyKeyTheGroupKeyOrItsOwnKey) {
  Tracker t(R"([{"end_time": 600, "missions": [
    {"t_param": {"1": {"t_v": 5, "v": 0, "types": {"0": {"count": 5, "progress": 0}}}}, "tracking_source": 1},
    {"t_param": {"Collectables": {"v": 0, "types": {"1": {"count": 5, "progress": 0}}}}, "tracking_source": 1},
    {"t_param": {"6": {"v": 1, "types": {"101": {"count": 2, "progress": 0}}}}},
    {"t_param": {"6": {"v": 1, "types": {"1": {"count": 2, "progress": 0}}}}},
    {"t_param": {"6": {"v": 0, "types": {"1": {"count": 2, "progress": 0}}}}},
    {"t_param": {"1": {"v": 0, "types": {"3": {"count": 3, "progress": 3}, "1": {"count": 1, "progress": 0}}}}}
  ]}])");
  EXPECT_TRUE(t.tracker.CheckAndTrack_Common(MT::Collectables, 1, SubMissionType::None, 0));
  EXPECT_EQ(t.Progress(0, 0, MT::Collectables, 0), 1) << "any collectable";
  EXPECT_EQ(t.Progress(0, 1, MT::Collectables, 1), 1) << "coins";
  EXPECT_TRUE(t.tracker.CheckAndTrack_Common(MT::Boss, 1, SubMissionType::ONE, 1));
  EXPECT_EQ(t.Progress(0, 2, MT::Boss, 101), 1) << "any main boss";
  EXPECT_EQ(t.Progress(0, 3, MT::Boss, 1), 1) << "the shark";
  EXPECT_EQ(t.Progress(0, 4, MT::Boss, 1), 0) << "a meeting is not the end of a section";
  EXPECT_TRUE(t.tracker.CheckAndTrack_Common(MT::Collectables, 3, SubMissionType::None, 0))
      << "a full key takes no more, and the report still counts as taken";
  EXPECT_EQ(t.Progress(0, 5, MT::Collectables, 3), 3);
  EXPECT_FALSE(t.tracker.CheckAndTrack_Common(MT::Obstacles, 10, SubMissionType::None, 0)) << "no such kind";
}

// pc is the number of completions still needed and co turns 1 when the last one is reached. The
// first distance report hits the target of 100, so pc drops from 2 to 1 and the progress starts
// again from 0; the second one finishes the kind.
TEST(MissionsTracking, CompletionsCountDownTheNeededTimes) {
  Tracker t(R"([{"missions": [
    {"t_param": {"3": {"t_v": 100, "pc": 2, "p_v": 0}}, "tracking_source": 1},
    {"t_param": {"1": {"pc": 2, "v": 0, "types": {"1": {"count": 2, "progress": 0}}}}},
    {"t_param": {"1": {"pc": 1, "v": 0, "types": {"1": {"count": 1, "progress": 0}}}}}
  ]}])");
  t.tracker.CheckAndTrack_Distance(MT::Time, 0, 100.f, 1.f);
  // A reference to the tracker's own entry, so the values read after the second report are the
  // updated ones.
  auto& distance = *t.M(0, 0).Kind(MT::Distance);
  EXPECT_EQ(distance.co, 0) << "first of two completions";
  EXPECT_EQ(distance.pc, 1);
  EXPECT_EQ(distance.p_v, 0);
  t.tracker.CheckAndTrack_Distance(MT::Time, 0, 110.f, 2.f);
  EXPECT_EQ(distance.co, 1);

  t.tracker.CheckAndTrack_Common(MT::Collectables, 1, SubMissionType::None, 0);
  EXPECT_EQ(t.M(0, 2).Kind(MT::Collectables)->co, 1) << "pc 1 completes at once";
  // The same report drives two missions. The one with count 1 is already complete, while the other
  // now has 2 of 2 but still waits with pc 2, and a third report must not push it to 3.
  t.tracker.CheckAndTrack_Common(MT::Collectables, 1, SubMissionType::None, 0);
  EXPECT_EQ(t.M(0, 1).Kind(MT::Collectables)->co, 0) << "pc 2 stays open, its keys full";
  EXPECT_EQ(t.Progress(0, 1, MT::Collectables, 1), 2);
  t.tracker.CheckAndTrack_Common(MT::Collectables, 1, SubMissionType::None, 0);
  EXPECT_EQ(t.Progress(0, 1, MT::Collectables, 1), 2);
}

// A key with t 10 counts just what falls within 10 s of its start. At 100 the window from 0 has
// run out, so progress restarts and becomes 1; at 102 it is still open and gives 2; at 112 it is
// 12 s old, so the count starts over at 1.
TEST(MissionsTracking, AWindowedKeyRestartsWhenItsWindowHasRunOutAndNeverGoesBelowZero) {
  Tracker t(R"([{"missions": [
    {"t_param": {"2": {"v": 0, "types": {"4": {"count": 9, "progress": 0, "t": 10, "startTime": 0}}}}},
    {"t_param": {"2": {"v": 0, "p_v": 0, "types": {"4": {"count": 9, "progress": 5, "t": 10, "startTime": 0}}}}}
  ]}])");
  // The restart takes the key's progress off the mission's. Here that is 0 - 5, which has to stop
  // at 0, so that the new report leaves 1 and not -4.
  t.M(0, 1).p_v = 0;  // a server whose mission progress lags the key's
  t.clock = 100.0;
  t.tracker.CheckAndTrack_Common(MT::Obstacles, 4, SubMissionType::None, 0);
  EXPECT_EQ(t.Progress(0, 0, MT::Obstacles, 4), 1) << "the window ran out before the first report";
  t.clock = 102.0;
  t.tracker.CheckAndTrack_Common(MT::Obstacles, 4, SubMissionType::None, 0);
  EXPECT_EQ(t.Progress(0, 0, MT::Obstacles, 4), 2);
  t.clock = 112.0;
  t.tracker.CheckAndTrack_Common(MT::Obstacles, 4, SubMissionType::None, 0);
  EXPECT_EQ(t.Progress(0, 0, MT::Obstacles, 4), 1) << "12 s after the window opened";
  EXPECT_EQ(t.M(0, 1).p_v, 1) << "reset to 0, not below, then the new report";
  EXPECT_EQ(t.Sync(), "(none)") << "windowed progress is reported only when it completes the kind";
}

// Reports closer than a second to the last accepted one are refused: 0.6 s is too early, 1 s is
// taken, and 1.5 s is just half a second later. The arguments are the distance and time so far,
// not steps.
TEST(MissionsTracking, RideTimeAndDistanceMoveOnceASecondAndAreReportedApart) {
  Tracker t(R"([{"missions": [
    {"t_param": {"8": {"t_v": 2, "p_v": 0}, "3": {"t_v": 5000, "p_v": 0}}, "mission_id": 11, "mode": "daily",
     "tracking_source": 1},
    {"t_param": {"3": {"t_v": 100, "p_v": 0}}, "mission_id": 12, "tracking_source": 0}
  ]}])");
  EXPECT_FALSE(t.tracker.CheckAndTrack_Distance(MT::Time, 0, 6.f, 0.6f));
  EXPECT_EQ(t.Sync(), "(none)");
  EXPECT_TRUE(t.tracker.CheckAndTrack_Distance(MT::Time, 0, 10.4f, 1.f));
  EXPECT_FALSE(t.tracker.CheckAndTrack_Distance(MT::Time, 0, 12.f, 1.5f));
  // 10.4 is sent as the whole number 10, and the refused report of 12 has left no trace. One
  // second is still 0 whole minutes. Mission 12 has tracking source 0 and stays out.
  EXPECT_EQ(t.Sync(), R"({"Time":[{"mode":"daily","i":0,"id":11,"t":0}],"Distance":[{"mode":"daily","i":0,"id":11,"d":10}]})");
  t.tracker.CheckAndTrack_Distance(MT::Time, 0, 1200.f, 120.f);
  EXPECT_EQ(t.M(0, 0).Kind(MT::Time)->co, 1) << "two minutes";
  // 120 s make 2 minutes, which completes the time kind, while the distance is the new total of
  // 1200 and not 1210.
  EXPECT_EQ(t.Sync(), R"({"Time":[{"mode":"daily","i":0,"id":11,"t":2}],"Distance":[{"mode":"daily","i":0,"id":11,"d":1200}]})")
      << "neither the completion nor the other kind overwrites what a kind reports";
}

// Land stands in the first list, but Collectables is reported first and so leads the JSON. Key 8
// was reported twice and gives 2, key 1 has no progress and is left out, and a mission without a
// mode sends null.
TEST(MissionsTracking, TheSyncJsonListsReportedKindsInFirstReportOrder) {
  Tracker t(R"([{"missions": [{"t_param": {"5": {"v": 0, "types": {"2": {"count": 4, "progress": 0}}}},
                               "mission_id": 7, "tracking_source": 1}]},
                {"missions": [{"t_param": {"1": {"v": 0, "types": {"1": {"count": 9, "progress": 0},
                                                                  "8": {"count": 9, "progress": 0}}},
                                           "4": {"v": 0, "types": {"102": {"count": 3, "progress": 0}}}},
                               "mission_id": 21, "mode": "weekly", "tracking_source": 1},
                              {"t_param": {"1": {"v": 0, "types": {"8": {"count": 9, "progress": 0}}}},
                               "mission_id": 22, "tracking_source": 0}]}])");
  t.tracker.CheckAndTrack_Common(MT::Collectables, 8, SubMissionType::None, 0);
  t.tracker.CheckAndTrack_Common(MT::Land, 2, SubMissionType::None, 0);
  t.tracker.CheckAndTrack_Common(MT::Collectables, 8, SubMissionType::None, 0);
  EXPECT_EQ(t.Sync(),
            R"({"Collectables":[{"mode":"weekly","i":0,"id":21,"t":{"8":2}}],"Land":[{"mode":null,"i":0,"id":7,"t":{"2":1}}]})")
      << "a kind without progress (Stunt) adds nothing; tracking source 0 is never sent";
}

TEST(MissionsTracking, RowsAndCountdowns) {
  MissionList time;
  time.t_param.emplace_back(MT::Time, MissionTrackValues{});
  // Time is kept in seconds and shown in whole minutes: 95 becomes 1 and 120 becomes 2.
  time.p_v = 95;
  time.t_v = 120;
  EXPECT_EQ(MissionsTracking::RowFor(time).currentLevelTxt, "1/2");
  MissionList done;
  // 7 of 5 would fill the slider to 1.4, so the value is capped at 1.
  done.p_v = 7;
  done.t_v = 5;
  EXPECT_EQ(MissionsTracking::RowFor(done).currentLevelTxt, "Completed") << "at or past the target";
  EXPECT_EQ(MissionsTracking::RowFor(done).sliderValue, 1.f);
  MissionList zero;
  EXPECT_EQ(MissionsTracking::RowFor(zero).sliderValue, 1.f) << "a zero target does not divide by zero";
  EXPECT_EQ(MissionsTracking::RowFor(zero).iconKey, "MissionIcon_0");

  // The format follows the full length of the list, not the time left: 65 s of a 3600 s list show
  // no hours, while a 5400 s list has them. Hours run on past a day, so 90061 = 25 * 3600 + 61
  // reads 25h:01m:01s.
  struct Case {
    int left, endTime;
    const char* text;
  } cases[] = {{3599, 3600, "59m:59s"}, {65, 3600, "01m:05s"}, {5400, 5400, "01h:30m:00s"}, {90061, 172800, "25h:01m:01s"}};
  for (const auto& c : cases) EXPECT_EQ(MissionsTracking::FormatCountdown(c.left, c.endTime), c.text);
}

// The bare 3 still counts as a list, so there are two. The unknown kind and the one whose value is
// a string are both dropped, which leaves t_param empty, and the reward written as "12" is read as
// a number.
TEST(MissionsTracking, MalformedRepliesReadAsEmptyAndNoListsMeansNoReports) {
  Tracker t(R"([{"missions": [{"t_param": {"bogus": {}, "1": "x"}, "reward": "12"}, 5]}, 3])");
  // An ASSERT, because M indexes the lists without a check.
  ASSERT_EQ(t.tracker.missionsList.size(), 2u);
  EXPECT_TRUE(t.M(0, 0).t_param.empty());
  EXPECT_EQ(t.M(0, 0).reward, 12);
  EXPECT_FALSE(t.tracker.CheckAndTrack_Common(MT::Collectables, 1, SubMissionType::None, 0));
  t.tracker.ClearCachedMissionsData();
  EXPECT_FALSE(t.tracker.CheckAndTrack_Distance(MT::Time, 0, 1.f, 5.f));
  EXPECT_EQ(t.Sync(), "(none)");
}

}  // namespace
