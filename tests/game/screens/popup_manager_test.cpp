/*
 * Drives the popup through its public calls and checks which action runs, when it runs and whether
 * the panel stays open. The fixture instantiates the popup document beside an event timer and a
 * navigator, and its callbacks append names to one list, so the order of actions can be compared
 * as text. A table covers sequences of showing, closing and interrupting panels. Separate tests
 * cover the slide, the back key's path through the navigator, the maintenance countdown and the
 * turning rays. Effects that take time appear only after frames have been run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prefab/prefab_document.hpp"
#include "engine/ui/text.hpp"
#include "game/frame/event_timer.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "tests/game/screens/screens_test_support.hpp"

namespace {

using screens_testing::Join;

// Parsing is told not to throw, so a missing or malformed file gives a discarded JSON value
// instead of an exception.
tl::json ReadContent(const std::string& relative) {
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/content/resources/" + relative);
  std::stringstream s;
  s << in.rdbuf();
  return tl::json::parse(s.str(), nullptr, false);
}

/// The popup as the lobby has it, with an event timer and a navigator that records session restarts.
class PopupFixture : public screens_testing::NavigatorFixture {
 protected:
  // The timer and the started navigator are in place before the popup is instantiated, so the
  // popup comes up with both already there.
  PopupFixture() {
    tl::CreateGameObject("Timers")->AddComponent<EventTimer>();
    Start();
    // The hook records whether the session restart asked for a clear, in the same list as the
    // button actions, so their order relative to each other shows too.
    navigator->relaunchSession = [this](bool clear) { ran.push_back(clear ? "relaunch(clear)" : "relaunch"); };
    const tl::json doc = ReadContent("prefabs/ui/popup.json");
    std::vector<std::string> errors;
    tl::Instantiate(doc, nullptr, &errors);
    EXPECT_EQ(Join(errors), "");
    popup = PopupManager::instance;
  }

  // The name is captured by value because the callback runs long after this call returns, often
  // only once the slide out has finished.
  std::function<void()> Records(std::string name) {
    return [this, name] { ran.push_back(name); };
  }
  // The question mark stands in for a missing text component, so a broken link shows up as a
  // failed comparison and not as a crash.
  std::string Message() const { return popup->msgText ? popup->msgText->text : "?"; }
  void Settle() { Frames(60); }  // longer than any slide

  PopupManager* popup = nullptr;
  std::vector<std::string> ran;
};

// One row of the table: the steps are played in order on a fresh fixture, then the names recorded
// in `ran`, joined by spaces, are compared with the expected text. An empty text means that no
// action may have run.
struct PopupCase {
  const char* name;
  std::vector<std::string> steps;
  const char* ran;  // the actions run, in order
  bool openAfter;
};

// "one": a one-button popup; "two": two buttons; "two+x": two buttons and a close button; "stuck": a
// one-button popup the back key may not close; "toast", "countdown", "account": the other panels.
const PopupCase kPopupCases[] = {
    {"the back key on a one-button popup runs its yes action", {"one", "settle", "back", "settle"}, "yes1", false},
    {"the back key on a two-button popup runs its no action", {"two", "settle", "back", "settle"}, "no1", false},
    {"the back key with a close button runs the close action", {"two+x", "settle", "back", "settle"}, "close1", false},
    {"the yes button runs the yes action", {"two+x", "settle", "yes", "settle"}, "yes1", false},
    {"the no button runs the no action", {"two+x", "settle", "no", "settle"}, "no1", false},
    {"a scene change closes a one-button popup with its yes action", {"one", "settle", "force", "settle"}, "yes1",
     false},
    {"the back key does not close a blocking popup", {"stuck", "settle", "back", "settle"}, "", true},
    {"a scene change does not close a blocking popup", {"stuck", "settle", "force", "settle"}, "", true},
    {"a blocking popup closes by its button", {"stuck", "settle", "yes", "settle"}, "yes1", false},
    {"the action waits for the slide out", {"one", "settle", "back", "frames 10"}, "", true},
    {"a second close during the slide out runs the action once", {"one", "back", "back", "settle"}, "yes1", false},
    {"a toast after a popup does not inherit its pending action", {"one", "toast", "settle", "back", "settle"}, "",
     false},
    {"a toast's yes button runs the toast's yes action", {"toast", "settle", "yes", "settle"}, "toastYes", false},
    {"a chosen action runs when a new panel interrupts the slide out",
     {"two", "settle", "yes", "frames 5", "one2", "settle"}, "yes1", true},
    {"the new panel's actions are its own", {"two", "settle", "yes", "frames 5", "one2", "back", "settle"},
     "yes1 yes2", false},
    {"the countdown is not closed by the back key", {"countdown", "settle", "back", "force", "settle"}, "", true},
    {"the countdown closes by OnClick_Yes without an action", {"one", "countdown", "yes", "settle"}, "", false},
    {"the account panel closes by back without an action", {"account", "settle", "back", "settle"}, "", false},
    {"the account panel's yes runs its action", {"account", "settle", "yes", "settle"}, "accountYes", false},
    {"closing with no panel shown does nothing", {"back", "force", "settle"}, "", false},
};

class PopupTable : public PopupFixture, public ::testing::WithParamInterface<PopupCase> {};

// Closing only marks an action as pending; it runs when the slide out ends or when another panel
// interrupts it. In the row "two, settle, yes, frames 5, one2, settle", the yes press leaves yes1
// pending, five frames are too few for the slide to end, and showing one2 makes yes1 run. The new
// popup then stays open and its own yes2 has not run.
TEST_P(PopupTable, RunsThePendingActionAsExpected) {
  const PopupCase& c = GetParam();
  for (const std::string& step : c.steps) {
    if (step == "one") {
      // Each button gets its own recorded name, so a row can tell which of the three was chosen
      // and, by the digit, which popup it belonged to.
      popup->ShowPopup("Saved.", "INFO", "OK", "", false, Records("yes1"), Records("no1"), Records("close1"), true);
    } else if (step == "one2") {
      popup->ShowPopup("Again.", "INFO", "OK", "", false, Records("yes2"), Records("no2"), Records("close2"), true);
    } else if (step == "two" || step == "two+x") {
      popup->ShowPopup("Leave?", "ALERT ", "YES", "NO", step == "two+x", Records("yes1"), Records("no1"),
                       Records("close1"), true);
    } else if (step == "stuck") {
      // The final false makes the popup blocking: the back key and a scene change leave it open,
      // and its own button still closes it.
      popup->ShowPopup("Update now.", "UPDATE", "UPDATE", "", false, Records("yes1"), nullptr, nullptr, false);
    } else if (step == "toast") {
      popup->ShowToast("No coins.", "INFO", "GOT IT", "GOT IT", true, Records("toastYes"), Records("toastNo"), true);
    } else if (step == "countdown") {
      popup->ShowToastInGame("3");
    } else if (step == "account") {
      popup->ShowAccountPopUp("", "Surfer", "s@example.com", "ACCOUNT", "OK", Records("accountYes"));
    } else if (step == "back") {
      // This calls the popup directly; the route from the key through the navigator is covered by
      // TheBackKeyOnlyAsksTheOpenPopupToClose.
      popup->OnClick_Close();
    } else if (step == "yes") {
      popup->OnClick_Yes();
    } else if (step == "no") {
      popup->OnClick_No();
    } else if (step == "force") {
      popup->ForceClosePopUp();
    } else if (step == "settle") {
      Settle();
    } else if (step.rfind("frames ", 0) == 0) {
      // The prefix is seven characters long, so "frames 10" leaves "10" to convert.
      Frames(std::stoi(step.substr(7)));
    } else {
      FAIL() << "unknown step " << step;
    }
  }
  EXPECT_EQ(Join(ran), c.ran);
  // The popup's own flag and the state of its object are both checked, since they must agree once
  // the steps are done.
  EXPECT_EQ(popup->isActive(), c.openAfter);
  EXPECT_EQ(popup->gameObject()->activeSelf(), c.openAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupTable, ::testing::ValuesIn(kPopupCases),
                         [](const ::testing::TestParamInfo<PopupCase>& info) {
                           // Test names may not hold spaces or punctuation, so such characters
                           // become underscores: "the no button runs the no action" gives
                           // the_no_button_runs_the_no_action. Two rows must therefore differ in
                           // more than punctuation.
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

using Popup = PopupFixture;

TEST_F(Popup, SlidesInFromAboveAndOutAgain) {
  popup->ShowPopup("Saved.", "", "OK", "", false, nullptr, nullptr, nullptr, true);
  tl::RectTransform* panel = popup->popBGRect.Get();
  EXPECT_FLOAT_EQ(panel->anchoredPosition().y, PopupManager::kHiddenY);
  EXPECT_FALSE(popup->titleBGObj->activeSelf());  // no title, no title band
  EXPECT_FALSE(popup->noBtnObj->activeSelf());
  EXPECT_FALSE(popup->closeBtnObj->activeSelf());
  // The lowest position is tracked frame by frame, because the panel returns from its overshoot
  // and the final position alone would not reveal it.
  float lowest = panel->anchoredPosition().y;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    lowest = std::min(lowest, panel->anchoredPosition().y);
  }
  EXPECT_LT(lowest, PopupManager::kShownY);  // the back ease overshoots
  EXPECT_FLOAT_EQ(panel->anchoredPosition().y, PopupManager::kShownY);
  popup->OnClick_Close();
  Settle();
  // The panel leaves to a position with its own constant, which is not the one it starts from when
  // shown.
  EXPECT_FLOAT_EQ(panel->anchoredPosition().y, PopupManager::kClosedY);
}

TEST_F(Popup, TheBackKeyOnlyAsksTheOpenPopupToClose) {
  AddScreen(ScreenName::MainMenu);
  AddScreen(ScreenName::ProfileScreen);
  // The screens were added after the navigator started, so they register by hand.
  for (auto* s : holder->GetComponentsInChildren<screens_testing::FakeScreen>(true)) {
    navigator->RegisterScreen(s->_screenName, s);
  }
  navigator->ShowScreen(ScreenName::MainMenu);
  navigator->ShowScreen(ScreenName::ProfileScreen);
  popup->ShowPopup("Update now.", "UPDATE", "UPDATE", "", false, Records("yes"), nullptr, nullptr, false);
  Settle();

  // The blocking popup must absorb the key: it stays open, and the profile screen behind it must
  // not be left either.
  PressBack();
  Settle();
  EXPECT_TRUE(popup->isActive());
  EXPECT_EQ(navigator->currentScreen(), ScreenName::ProfileScreen);

  popup->ShowPopup("Saved.", "INFO", "OK", "", false, Records("ok"), nullptr, nullptr, true);
  Settle();
  PressBack();
  Settle();
  EXPECT_FALSE(popup->isActive());
  // One press closes the popup and nothing more; it does not also go back a screen.
  EXPECT_EQ(navigator->currentScreen(), ScreenName::ProfileScreen);
  EXPECT_EQ(Join(ran), "ok");
}

// Hours are a running total and do not wrap at a day: 90061 seconds is 25 × 3600 + 60 + 1, hence
// "25h:01m:01s". The hour field grows past two digits when needed, and a negative time is shown as
// zero.
TEST(MaintenanceTime, ShowsTotalHoursMinutesAndSeconds) {
  const std::pair<int, const char*> cases[] = {
      {3725, "01h:02m:05s"},  {0, "00h:00m:00s"},       {59, "00h:00m:59s"},   {86399, "23h:59m:59s"},
      {90061, "25h:01m:01s"}, {360000, "100h:00m:00s"}, {-5, "00h:00m:00s"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(PopupManager::FormatMaintenanceTime(seconds), text) << seconds;
}

TEST_F(Popup, MaintenanceInDaysAppendsTheDays) {
  popup->ShowPopup("Back soon.", "MAINTENANCE", "QUIT", "", false, nullptr, nullptr, nullptr, false);
  popup->UpdateTimerMessage_Maintenance(true, 1);
  EXPECT_EQ(Message(), "Back soon.\nENDS IN 1 DAY");
  // Showing the popup again puts the plain message back, so the second suffix is not added after
  // the first.
  popup->ShowPopup("Back soon.", "MAINTENANCE", "QUIT", "", false, nullptr, nullptr, nullptr, false);
  popup->UpdateTimerMessage_Maintenance(true, 3);
  EXPECT_EQ(Message(), "Back soon.\nENDS IN 3 DAYS");
  EXPECT_FALSE(popup->canTakeDeviceBack);
}

TEST_F(Popup, MaintenanceCountsDownAndRestartsTheSessionAtTheEnd) {
  popup->ShowPopup("Back soon.", "MAINTENANCE", "QUIT", "", false, Records("quit"), nullptr, nullptr, true);
  popup->UpdateTimerMessage_Maintenance(false, 3725);
  EXPECT_EQ(Message(), "Back soon.\nENDS IN 01h:02m:05s");
  // At 60 frames a second this is a little over two seconds, so about 3723 seconds should remain;
  // the bounds leave room for rounding.
  Frames(130);
  const int left = EventTimer::instance->RemainingTime("Maintenance");
  EXPECT_LT(left, 3725);
  EXPECT_GT(left, 3720);
  EXPECT_EQ(Message(), "Back soon.\nENDS IN " + PopupManager::FormatMaintenanceTime(left));
  // The popup was shown as closable, so the refusal comes from the running countdown.
  popup->OnClick_Close();
  Settle();
  EXPECT_TRUE(popup->isActive());  // not closable meanwhile

  popup->ShowPopup("Back soon.", "MAINTENANCE", "QUIT", "", false, Records("quit"), nullptr, nullptr, false);
  popup->UpdateTimerMessage_Maintenance(false, 2);
  // 200 frames are more than three seconds, enough for the two-second countdown to run out.
  Frames(200);
  EXPECT_FALSE(popup->isActive());
  EXPECT_EQ(Join(ran), "relaunch(clear)");  // the pending QUIT was dropped
}

TEST_F(Popup, MaintenanceCountdownStopsWhenAnotherPanelReplacesIt) {
  popup->ShowPopup("Back soon.", "MAINTENANCE", "QUIT", "", false, nullptr, nullptr, nullptr, false);
  popup->UpdateTimerMessage_Maintenance(false, 2);
  popup->ShowPopup("Check your internet connection", "INFO", "RETRY", "QUIT", false, nullptr, nullptr, nullptr,
                   false);
  // The run lasts well past the two seconds of the replaced countdown, so a timer still alive
  // would have changed the text or restarted the session by now.
  Frames(200);
  EXPECT_EQ(Message(), "Check your internet connection");
  EXPECT_TRUE(popup->isActive());
  EXPECT_EQ(Join(ran), "");
}

// Showing the panel a second time must not add a second rotation on top of the first, which would
// double the speed to about 90 degrees in the measured second.
TEST_F(Popup, GodRaysTurnOnceHoweverOftenTheAccountPanelShows) {
  popup->ShowAccountPopUp("", "Surfer", "s@example.com", "ACCOUNT", "OK", nullptr);
  popup->OnClick_Close();
  Settle();
  popup->ShowAccountPopUp("", "Surfer", "s@example.com", "ACCOUNT", "OK", nullptr);
  tl::Transform* rays = popup->_godRaysImgRect.Get();
  const float before = rays->localEulerAngles().z;
  Frames(60);  // one second: an eighth of a turn at one turn every 8 s
  // The angle falls as the rays turn and may wrap, so 720 is added before the remainder is taken:
  // from 30 to 345 gives 30 - 345 + 720 = 405, which reduces to 45.
  float turned = std::fmod(before - rays->localEulerAngles().z + 720.f, 360.f);
  EXPECT_NEAR(turned, 45.f, 2.f);
}

}  // namespace
