// The missions screen over the shipped lobby: the rows as the server lists them, the list countdowns
// and claiming a finished mission.
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/ui/text.hpp"
#include "game/frame/event_timer.hpp"
#include "game/missions_screen/mission_ref_container.hpp"
#include "game/missions_screen/mission_screen.hpp"
#include "game/screens/custom_button.hpp"
#include "tests/game/store/store_test_support.hpp"

namespace {

using nlohmann::json;

// Progress defaults to 3 of 10 whatever the status, so the differences between rows come from
// btn_status alone. t_param uses json::object() because an empty pair of braces would become null.
json Mission(const std::string& trans, int status, int p = 3, int t = 10) {
  return {{"m_txt", "Do " + trans}, {"reward", 50}, {"t_v", t}, {"p_v", p}, {"p_p", 30}, {"icon", 1},
          {"btn_status", status}, {"trans_id", trans}, {"t_param", json::object()}};
}

// Builds a reply with a daily list in the three claim states and a weekly one with a single row.
// The explicit json::array keeps that single mission wrapped in an array.
json Lists(int dailyEnd, int weeklyEnd, const std::string& weeklyDays = "N") {
  return json::object({{"status", "S"}, {"response_code", 1},
                       {"missions", json::array({json::object({{"end_time", dailyEnd}, {"i_d", "N"},
                                                               {"missions", json::array({Mission("d1", 1), Mission("d2", 2),
                                                                                         Mission("d3", 3)})}}),
                                                 json::object({{"end_time", weeklyEnd}, {"i_d", weeklyDays},
                                                               {"missions", json::array({Mission("w1", 2)})}})})}});
}

class Missions : public storetest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // A skip in the base SetUp returns just from that function, so without this check the code
    // below would run on a fixture that was not set up.
    if (IsSkipped()) return;
    screen = nav->CheckAndGetScreen<MissionScreen>(ScreenName::MissionsScreen);
    ASSERT_NE(screen, nullptr);
    nav->ShowScreen(ScreenName::MainMenu);
    Frames(2);
    // The default reply, with one list just over an hour and one of exactly an hour. A test that
    // needs another replaces it before Open.
    replies["get_missions"] = {Lists(3601, 3600)};
  }
  void Open() {
    nav->ShowScreen(ScreenName::MissionsScreen);
    Seconds(1.f);
  }
  void Close() {
    screen->DeviceBack();
    Seconds(1.f);
  }
  MissionRefContainer& Row(int list, int k) { return *screen->missionsUIParent[list]->missionsUI[k].Get(); }
  // Joins the button caption, progress text, button state and blocker into one string, so that a
  // row's whole look is checked at once.
  std::string Looks(int list, int k) {
    MissionRefContainer& row = Row(list, k);
    return row.collectBtnTxt->text + "|" + row.currentLevelTxt->text + "|" +
           (row.collectBtn->GetIsInteractable() ? "active" : "inactive") + "|" +
           (row.blocker->activeSelf() ? "blocked" : "open");
  }
  void Collect(int list, int k) {
    // Raises the click event itself, so the claim runs without a pointer hitting the button.
    Row(list, k).collectBtn->onClick.Raise();
    Frames(5);
  }

  MissionScreen* screen = nullptr;
};

TEST_F(Missions, RowsShowTheServersTextRewardProgressAndClaimState) {
  Open();
  EXPECT_EQ(Row(0, 0).contentTxt->text, "Do d1");
  EXPECT_EQ(Row(0, 0).coinvalTxt->text, "50");
  // Status 1 can't be claimed yet, 2 can, and 3 has been claimed. Status 2 reads "Completed"
  // although its numbers are still 3 of 10, so the text follows the status.
  EXPECT_EQ(Looks(0, 0), "Collect|3/10|inactive|open");
  EXPECT_EQ(Looks(0, 1), "Collect|Completed|active|open");
  EXPECT_EQ(Looks(0, 2), "Completed|3/10|inactive|blocked");
  // A list of more than an hour keeps counting in hours; one of an hour exactly, in minutes (two
  // seconds have gone by since the reply).
  EXPECT_EQ(screen->missionsUIParent[0]->remainingTimeTxt->text, "00h:59m:59s");
  EXPECT_EQ(screen->missionsUIParent[1]->remainingTimeTxt->text, "59m:58s");
}

TEST_F(Missions, AListInDaysShowsItsDaysAndCountsNothingDown) {
  replies["get_missions"] = {Lists(3601, 4, "Y")};
  Open();
  EXPECT_EQ(screen->missionsUIParent[1]->remainingTimeTxt->text, "4 Days");
  // An expiry time of 0 means that no countdown runs under that name. The name ends in the list's
  // index, so DailyMissions1 is the weekly list.
  EXPECT_EQ(EventTimer::instance->ExpiryTime("DailyMissions1"), 0);
  EXPECT_NE(EventTimer::instance->ExpiryTime("DailyMissions0"), 0);
  Close();
  EXPECT_EQ(EventTimer::instance->ExpiryTime("DailyMissions0"), 0) << "closing removes the countdowns";
}

// The screen is opened three times first because a click handler added on each opening would send
// three claims. The expected list has exactly one entry.
TEST_F(Missions, OpenedSeveralTimesACollectSendsOneClaimAndTheRowTurnsCompleted) {
  replies["claim_reward"] = {json::object({{"status", "S"}, {"response_code", 1}, {"msg", "You got 50 coins!"},
                                           {"coin_balance", 550}})};
  Open();
  Close();
  Open();
  Close();
  Open();
  Collect(0, 1);
  EXPECT_EQ(Sent("claim_reward", "trans_id"), std::vector<std::string>{"d2"});
  EXPECT_EQ(Sent("claim_reward", "claim_s"), std::vector<std::string>{"2"});
  EXPECT_NE(Sent("claim_reward", "req_id").front(), "<none>");
  EXPECT_EQ(Looks(0, 1), "Completed|Completed|inactive|blocked");
  // The balance is taken from the reply's coin_balance, and the row changes without the missions
  // being requested again.
  EXPECT_EQ(data->player_data().coin_balance, 550);
  EXPECT_EQ(nav->currentScreen(), ScreenName::CoinAnimationScreen) << "the coins fly to the counter";
}

// With response_code 0 the row stays claimable, the balance keeps its 500 and no coin animation
// opens.
TEST_F(Missions, ARefusedClaimChangesNothing) {
  replies["claim_reward"] = {json::object({{"status", "S"}, {"response_code", 0}, {"msg", "This reward was already claimed."}})};
  Open();
  Collect(0, 1);
  EXPECT_EQ(Looks(0, 1), "Collect|Completed|active|open");
  EXPECT_EQ(data->player_data().coin_balance, 500);
  EXPECT_EQ(nav->currentScreen(), ScreenName::MissionsScreen);
}

TEST_F(Missions, AListCountdownReloadsAtZeroButAListAlreadyOverDoesNot) {
  // The first reply gives the daily list 2 s and a weekly list already at 0; the second has both
  // at 0. One request comes from opening and one from the daily countdown. If a list at 0 also
  // reloaded, the requests would go on without end.
  replies["get_missions"] = {Lists(2, 0), Lists(0, 0)};
  Open();
  Seconds(3.f);
  EXPECT_EQ(Requests("get_missions"), 2);
  Seconds(5.f);
  EXPECT_EQ(Requests("get_missions"), 2);
}

TEST_F(Missions, AReplyWithoutListsLeavesTheRowsAndHidesTheOverlay) {
  replies["get_missions"] = {json::object({{"status", "S"}, {"response_code", 1}})};
  Open();
  EXPECT_FALSE(nav->isLoadingOpened());
  // The row still has the text it held before the reply, so nothing was written to it.
  EXPECT_EQ(Row(0, 0).contentTxt->text, "MISSION");
}

}  // namespace
