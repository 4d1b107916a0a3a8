// The rankings from their shipped document: the rows and the player's own panel, the time text and
// its countdown, the tabs and event arrows, and what a guest may not see, against a scripted server.
#include "game/rankings/ranking_screen.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/frame/event_timer.hpp"
#include "game/rankings/ranking_refference_container.hpp"
#include "game/screens/custom_button.hpp"
#include "tests/game/settings/lobby_screen_stage.hpp"

namespace {

using nlohmann::json;

// Makes one winner as the server would send it. Score and reward follow from the position, so the
// tests can work them out: position 10 scores 5000 - 1000, sent as the text "4000", and position 3
// earns 100 - 3 = 97.
json Entry(int position, const std::string& name, bool you = false, int badge = 1) {
  return {{"p", position}, {"n", name}, {"s", std::to_string(5000 - position * 100)}, {"c_p", you ? "Y" : "N"},
          {"r", 100 - position}, {"batch_id", badge}};
}

// Wraps the winners in an accepted reply. Without overrides the board has no running countdown,
// and its event ids are all 0, which the arrow test treats as no event to go to.
json Board(json winners, json lb = json::object()) {
  json board = {{"n", "All time"}, {"i_d", "N"}, {"c_s_t", "N"}, {"e_time", 0}, {"lb_dur", "All time"},
                {"cur_event_id", 0}, {"nxt_event_id", 0}, {"prev_event_id", 0}};
  // Merges key by key, so a test names only the fields it cares about and the other defaults stay.
  board.update(lb);
  return {{"status", "S"}, {"msg", ""}, {"response_code", 1}, {"lb", board}, {"winners", std::move(winners)}};
}

// Tests put a reply in the server before they open the screen or tap a tab, because both of those
// fetch. Then they let game time pass and read the widgets.
class RankingScreenTest : public lobbystage::LobbyScreenStage {
 protected:
  // Signs in a full account, since a guest cannot reach the tournament tab; the guest test signs
  // in again over it. The timer object is created here because the countdown tests read its expiry
  // directly.
  RankingScreenTest() : LobbyScreenStage("prefabs/screens/ranking_screen.json") {
    timer = tl::CreateGameObject("EventTimer")->AddComponent<EventTimer>();
    screen = screenObject->GetComponent<RankingScreen>();
    SignIn(false);
  }
  // The wait covers the transition and the scripted reply, so the rows exist when this returns.
  // Tests that measure time have to count these 0.7 s.
  void Open() {
    navigator->ShowScreen(ScreenName::RankingScreen);
    Seconds(0.7f);
  }
  // Taps the first tab and waits. The 0.7 s already come off a countdown started by the tap, so
  // expected times below are a little under the e_time sent.
  void Tournament() {
    screen->leaderBoard_Buttongroup[0]->onClick.Raise();
    Seconds(0.7f);
  }
  // Uses at(), so a missing row throws instead of reading past the end of the list.
  RankingRefferenceContainer* Row(std::size_t i) const {
    return screen->ranking_container.at(i)->GetComponent<RankingRefferenceContainer>();
  }
  bool Yellow(const tl::Ref<tl::Text>& text) const { return text->color == RankingRefferenceContainer::kYouColor; }
  // Looks at the whole parent chain: an object that is on under a hidden parent counts as not
  // shown.
  bool Shown(const tl::GameObject* object) const { return object->activeInHierarchy(); }
  std::string Time() const { return screen->remainingTime->text; }
  // Counts requests to every endpoint since the start, so tests compare it with a number taken
  // just before the step they check.
  int Requests() const { return static_cast<int>(server.endpoints.size()); }

  EventTimer* timer = nullptr;
  RankingScreen* screen = nullptr;
};

TEST_F(RankingScreenTest, TenRowsAreListedAndThePlayerBeyondThemFillsTheirOwnPanel) {
  json winners = json::array();
  for (int p = 1; p <= 10; ++p) winners.push_back(Entry(p, "Surfer " + std::to_string(p)));
  // Position 14 but index 10 in the array. The playerIndex checked below is the array index, while
  // the panel shows the position.
  winners.push_back(Entry(14, "Kai", true, 2));
  winners.push_back(Entry(15, "Late", false));  // never listed: only ten rows
  server.replies["get_rankings"] = Board(winners);
  Open();

  // The first opening asks for id 0 of type 2, the top-score board; the tournament tab asks for
  // type 1.
  EXPECT_EQ(server.Form("get_rankings", "lb_id"), "0");
  EXPECT_EQ(server.Form("get_rankings", "lb_type"), "2");
  ASSERT_EQ(screen->ranking_container.size(), 10u);
  EXPECT_EQ(Row(0)->rankTxt->text, "1");
  EXPECT_EQ(Row(9)->nameTxt->text, "Surfer 10");
  EXPECT_EQ(Row(9)->scoreTxt->text, "4000");
  EXPECT_FALSE(Yellow(Row(0)->nameTxt));
  EXPECT_EQ(screen->playerIndex, 10);
  EXPECT_TRUE(Shown(screen->playerRankPannel_TopScore.Get()));
  EXPECT_FALSE(Shown(screen->playerRankPannel_Tournament.Get()));
  EXPECT_EQ(screen->player_rankTxt_topScore->text, "14");
  EXPECT_EQ(screen->player_nameTxt_topScore->text, "Kai");
  EXPECT_EQ(screen->player_BtachIcon_topScore->spriteKey(), "ui/badge_silver");
  EXPECT_FALSE(Shown(screen->noPlayerTxt->gameObject()));
  EXPECT_FALSE(Shown(screen->remainingTime->gameObject()));
  EXPECT_FALSE(Shown(screen->rightArrowBtn->gameObject()));
  EXPECT_FLOAT_EQ(screen->rankingTournamentPanel->anchoredPosition().y, 0.f);

  // Leaving clears the rows and moves the list back to its hidden height, so the next opening
  // starts from nothing.
  navigator->ManualDeviceBack();
  Seconds(0.1f);
  EXPECT_TRUE(screen->ranking_container.empty());
  EXPECT_FLOAT_EQ(screen->rankingTournamentPanel->anchoredPosition().y, RankingScreen::kListHiddenY);
}

// Two winners carry the player's mark. Both rows turn yellow, but there is one panel, and it ends
// up with the later entry, position 3.
TEST_F(RankingScreenTest, BothRowsOfThePlayerAreYellowAndTheLaterFillsTheOwnPanel) {
  server.replies["get_rankings"] = Board(
      json::array({Entry(1, "Kai", true), Entry(2, "Mo"), Entry(3, "Kai again", true, 3)}),
      {{"c_s_t", "Y"}, {"e_time", 7200}, {"n", "Weekly Cup #3"}, {"prev_event_id", 2}});
  Open();
  Tournament();

  EXPECT_EQ(server.Form("get_rankings", "lb_type"), "1");
  ASSERT_EQ(screen->ranking_container.size(), 3u);
  EXPECT_TRUE(Yellow(Row(0)->nameTxt));
  EXPECT_TRUE(Yellow(Row(0)->rewardsTxt));
  EXPECT_FALSE(Yellow(Row(1)->nameTxt));
  EXPECT_TRUE(Yellow(Row(2)->scoreTxt));
  EXPECT_EQ(Row(2)->rewardsTxt->text, "97");
  EXPECT_TRUE(Shown(screen->playerRankPannel_Tournament.Get()));
  EXPECT_FALSE(Shown(screen->playerRankPannel_TopScore.Get()));
  EXPECT_EQ(screen->player_nameTxt->text, "Kai again");
  EXPECT_EQ(screen->player_rewardsTxt->text, "97");
  EXPECT_EQ(screen->eventTitleTxt->text, "Weekly Cup #3");
  EXPECT_TRUE(Shown(screen->headingWeekly.Get()));
  EXPECT_FALSE(Shown(screen->headingGlobal.Get()));
}

// Rich text is off for names, so a typed colour tag appears as characters and cannot restyle the
// row. Badge ids 7 and -1 have no picture and hide the icon, while 3 gives gold.
TEST_F(RankingScreenTest, NicknamesAreShownAsTypedAndUnknownBadgesAsNone) {
  server.replies["get_rankings"] =
      Board(json::array({Entry(1, "<color=#ff0000>Big</color>", false, 7), Entry(2, "Mo", false, -1), Entry(3, "Ana", false, 3)}));
  Open();
  EXPECT_EQ(Row(0)->nameTxt->text, "<color=#ff0000>Big</color>");
  EXPECT_FALSE(Row(0)->nameTxt->richText);
  EXPECT_FALSE(Shown(Row(0)->premiumIcon->gameObject()));
  EXPECT_FALSE(Shown(Row(1)->premiumIcon->gameObject()));
  EXPECT_TRUE(Shown(Row(2)->premiumIcon->gameObject()));
  EXPECT_EQ(Row(2)->premiumIcon->spriteKey(), "ui/badge_gold");
}

// The largest unit never wraps: 3600 s without hours is 60m, and 90061 s = 25 × 3600 + 60 + 1 is
// 25h:01m:01s, not a day and an hour. Negative time is shown as zero.
TEST(RankingCountdown, ShowsAllHoursOrAllMinutes) {
  const std::tuple<int, bool, const char*> cases[] = {
      {3600, false, "60m:00s"},     {59, false, "00m:59s"},       {0, false, "00m:00s"},
      {3601, true, "01h:00m:01s"}, {90061, true, "25h:01m:01s"}, {-5, true, "00h:00m:00s"}};
  for (const auto& [seconds, withHours, text] : cases) EXPECT_EQ(RankingScreen::CountdownText(seconds, withHours), text);
}

// Three sources for one text: the duration text when c_s_t is N, a number of days when i_d is also
// Y, and otherwise a countdown. Only the countdown may leave a timer running.
TEST_F(RankingScreenTest, TheTimeTextFollowsTheEvent) {
  struct Case {
    const char* c_s_t;
    const char* i_d;
    int e_time;
    const char* shown;  // the text, or for a countdown the start of it
    bool countdown;
  } const cases[] = {
      {"N", "N", 500, "Ended", false},  // the duration text
      {"Y", "Y", 3, "3Days", false},
      {"Y", "N", 3600, "5", true},     // an hour is still the short form: "59m:58s"
      {"Y", "N", 3601, "0", true},     // "01h:00m:00s"
      {"Y", "N", 90061, "25h:", true},  // days count as hours
  };
  for (const Case& c : cases) {
    server.replies["get_rankings"] =
        Board(json::array({Entry(1, "Kai", true)}), {{"c_s_t", c.c_s_t}, {"i_d", c.i_d}, {"e_time", c.e_time}, {"lb_dur", "Ended"}});
    Open();
    Tournament();
    if (c.countdown) {
      // rfind from position 0 matches only at the start of the text. The seconds are left out
      // because some have passed since the reply.
      EXPECT_EQ(Time().rfind(c.shown, 0), 0u) << c.e_time << ": " << Time();
      // The hour form is used only above the limit: 3600 stays in minutes and 3601 gets hours.
      EXPECT_EQ(Time().find("h:") != std::string::npos, c.e_time > RankingScreen::kLongCountdownFrom) << Time();
    } else {
      EXPECT_EQ(Time(), c.shown) << c.e_time;
    }
    // An expiry of 0 means no timer is registered under the key.
    EXPECT_EQ(timer->ExpiryTime(RankingScreen::kTimerKey) != 0, c.countdown) << c.e_time;
    navigator->ManualDeviceBack();
    Seconds(0.1f);
    EXPECT_EQ(timer->ExpiryTime(RankingScreen::kTimerKey), 0) << "the countdown ends with the screen";
  }
}

TEST_F(RankingScreenTest, TheCountdownKeepsItsFormAndAsksForTheCurrentEventWhenItEnds) {
  server.replies["get_rankings"] = Board(json::array({Entry(1, "Kai", true)}), {{"c_s_t", "Y"}, {"e_time", 3602}});
  Open();
  Tournament();
  // With the 0.7 s of the tab, about 3.9 of the 3602 s are gone. Less than an hour is left, yet
  // the hour form remains.
  Seconds(3.2f);
  EXPECT_EQ(Time().rfind("00h:59m:", 0), 0u) << "the form chosen at the start stays: " << Time();

  server.replies["get_rankings"] = Board(json::array({Entry(1, "Kai", true)}), {{"c_s_t", "Y"}, {"e_time", 2}});
  Tournament();
  // Taken after the tab's own request. The 2 s run out during the next wait, 3.3 s after the tap,
  // and the repeated reply's new 2 s do not, so exactly one request is added.
  const int before = Requests();
  Seconds(2.6f);
  EXPECT_EQ(Requests(), before + 1);
  EXPECT_EQ(server.Form("get_rankings", "lb_id"), "0");
  EXPECT_EQ(server.Form("get_rankings", "lb_type"), "1");
}

TEST_F(RankingScreenTest, AnEventEndedWithNoTimeLeftIsAskedForAgainLessAndLessOften) {
  server.replies["get_rankings"] = Board(json::array({Entry(1, "Kai", true)}), {{"c_s_t", "Y"}, {"e_time", 0}});
  Open();
  Tournament();
  const int before = Requests();
  EXPECT_EQ(Time(), "00m:00s");
  Seconds(3.5f);
  EXPECT_EQ(Requests(), before);
  Seconds(2.5f);
  EXPECT_EQ(Requests(), before + 1);
  EXPECT_EQ(server.Form("get_rankings", "lb_id"), "0");
  Seconds(7.f);
  EXPECT_EQ(Requests(), before + 1) << "the second wait is twice the first";
  Seconds(2.5f);
  EXPECT_EQ(Requests(), before + 2);
}

// An id of 0 means there is no event on that side, so each arrow follows its own id, whatever the
// other holds.
TEST_F(RankingScreenTest, TheArrowsBrowseOnlyToEventsThatExist) {
  struct Case {
    int prev, next;
  } const cases[] = {{0, 0}, {0, 5}, {4, 0}, {4, 6}};
  for (const Case& c : cases) {
    server.replies["get_rankings"] =
        Board(json::array({Entry(1, "Kai", true)}), {{"prev_event_id", c.prev}, {"nxt_event_id", c.next}});
    Open();
    Tournament();
    EXPECT_EQ(screen->leftArrowBtn->isInteractable, c.prev != 0) << c.prev << "/" << c.next;
    EXPECT_EQ(screen->rightArrowBtn->isInteractable, c.next != 0) << c.prev << "/" << c.next;
    navigator->ManualDeviceBack();
    Seconds(0.1f);
  }
  // The reply of the last case, with neighbours 4 and 6, is still set, so the right arrow must ask
  // for 6.
  Open();
  Tournament();
  screen->rightArrowBtn->onClick.Raise();
  Seconds(0.2f);
  EXPECT_EQ(server.Form("get_rankings", "lb_id"), "6");
  EXPECT_EQ(server.Form("get_rankings", "lb_type"), "1");
}

TEST_F(RankingScreenTest, AGuestIsOfferedSignUpInsteadOfTheTournament) {
  SignIn(true);
  server.replies["get_rankings"] = Board(json::array({Entry(1, "Kai", true)}));
  Open();
  // Taken after opening, which fetches the top-score board for a guest too; only the tournament
  // tap must send nothing.
  const int before = Requests();
  Tournament();
  EXPECT_EQ(Requests(), before);
  EXPECT_EQ(Toast(), std::string("ALERT |") + RankingScreen::kGuestMessage);
  popup->OnClick_Yes();
  Seconds(0.6f);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::VerifyAccount);
}

// A refusal has response code 0 even though its status is still S. It shows the message and leaves
// the two rows, whereas an accepted board without winners removes them and shows the empty notice.
TEST_F(RankingScreenTest, ARefusalKeepsTheRowsAndAnEmptyBoardSaysSo) {
  server.replies["get_rankings"] = Board(json::array({Entry(1, "Kai", true), Entry(2, "Mo")}));
  Open();
  server.replies["get_rankings"] = {{"status", "S"}, {"msg", "Tournament closed"}, {"response_code", 0}};
  Tournament();
  EXPECT_EQ(screen->ranking_container.size(), 2u);
  EXPECT_EQ(Toast(), "INFO|Tournament closed");

  popup->OnClick_Close();
  server.replies["get_rankings"] = Board(json::array());
  screen->OnClick_TopScoreBtn();
  Seconds(0.7f);
  EXPECT_TRUE(screen->ranking_container.empty());
  EXPECT_TRUE(Shown(screen->noPlayerTxt->gameObject()));
}

TEST_F(RankingScreenTest, TheShippedBackgroundDriftsWhileTheBoardIsOpen) {
  server.replies["get_rankings"] = Board(json::array());
  ASSERT_TRUE(screen->bg_img);
  for (const auto* text : {&screen->ranking_Text, &screen->tournaments_Text, &screen->topScore_Text}) {
    EXPECT_TRUE(*text) << "a tablet layout target is not wired";
  }
  EXPECT_TRUE(screen->ranking_Rect);
  // Read before opening, so the drift includes the 0.7 s of Open: 2.7 s × 0.01 = 0.027. The
  // tolerance allows about 0.2 s of difference.
  const tl::RectF before = screen->bg_img->uvRect;
  Open();
  Seconds(2.f);
  const tl::RectF after = screen->bg_img->uvRect;
  // Down and to the left by a hundredth of the texture a second, for the 2.7 s it has been open.
  EXPECT_NEAR(after.x - before.x, -0.027f, 0.002f);
  EXPECT_NEAR(after.y - before.y, -0.027f, 0.002f);
  EXPECT_EQ(after.w, before.w);
}

}  // namespace
