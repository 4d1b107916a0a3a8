/*
 * Tests two timers by stepping the engine through frames of chosen length. The first keeps keyed
 * countdowns on real time and visits them in a sweep about once a second, reporting seconds left
 * or completing them; much of the testing concerns callbacks that change the table meanwhile. The
 * second blocks repeated taps for half a second and tells listeners when the block starts and
 * ends. Both fixtures advance the clock in their constructors, so the times in the tests are
 * offsets from there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "game/frame/cool_down_timer.hpp"
#include "game/frame/event_timer.hpp"
#include "tests/game/frame/frame_test_support.hpp"

namespace {

class EventTimerTest : public tl::testing::LobbyFixture {
 protected:
  EventTimerTest() {
    timer = tl::CreateGameObject("EventTimer")->AddComponent<EventTimer>();
    // 1.3 s of real time: the first tick runs here, the next once 2.3 s have passed.
    engine.Tick(1.3f);
  }
  /// Runs frames of 0.1 s until the real time reaches `seconds`.
  void RunUntil(double seconds) {
    while (tl::Time::realtimeSinceStartup() + 1e-6 < seconds) engine.Tick(0.1f);
  }

  EventTimer* timer = nullptr;
  std::vector<std::string> log;
};

TEST_F(EventTimerTest, ReportsWholeSecondsLeftAtOnceAndAtEachTick) {
  std::vector<int> reports;
  timer->RegisterForTimer("leaderBoard", 10.f, [&](int s) { reports.push_back(s); }, nullptr);
  EXPECT_EQ(reports, std::vector<int>{9});  // expiry trunc(11.3) = 11, minus 1.3
  EXPECT_EQ(timer->ExpiryTime("leaderBoard"), 11);
  // The report is 11 minus about 2.3, so 8.7 cut down to 8.
  RunUntil(2.4);  // one tick, at the first frame past 2.3 s
  EXPECT_EQ(reports, (std::vector<int>{9, 8}));
  EXPECT_EQ(timer->RemainingTime("leaderBoard"), 8);
  // Zero stands for an absent key here, and other tests use it to check that an entry is gone.
  EXPECT_EQ(timer->ExpiryTime("unknown"), 0);
  EXPECT_EQ(timer->RemainingTime("unknown"), 0);
}

TEST_F(EventTimerTest, ZeroSecondsReportsZeroAndCompletesAtTheNextTick) {
  std::vector<int> reports;
  int completed = 0;
  // The expiry is trunc(1.3) = 1, already past. Registering still only reports; completion waits
  // for the sweep, so a caller is never called back as complete from inside its own registration.
  timer->RegisterForTimer("OTP_ResendEnable", 0.f, [&](int s) { reports.push_back(s); }, [&] { ++completed; });
  EXPECT_EQ(reports, std::vector<int>{0});
  RunUntil(2.2);
  EXPECT_EQ(completed, 0);
  RunUntil(2.4);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(timer->ExpiryTime("OTP_ResendEnable"), 0);  // gone
  RunUntil(6);
  EXPECT_EQ(completed, 1);
}

TEST_F(EventTimerTest, ReRegisteringDropsTheOldCallbacks) {
  timer->RegisterForTimer("shopTimer1", 0.f, nullptr, [&] { log.push_back("old"); });
  // A key holds one countdown. Were both kept, the old one would complete first in the single
  // sweep before 2.4 s.
  timer->RegisterForTimer("shopTimer1", 0.f, nullptr, [&] { log.push_back("new"); });
  RunUntil(2.4);
  EXPECT_EQ(log, std::vector<std::string>{"new"});
}

// A completion ends the sweep, so the second countdown waits for the next one about a second
// later. Callers cannot rely on countdowns with equal expiry finishing together.
TEST_F(EventTimerTest, CountdownsEndingInTheSameSecondCompleteOnSuccessiveTicksInTableOrder) {
  timer->RegisterForTimer("DailyMissions0", 0.f, nullptr, [&] { log.push_back("a@" + std::to_string(tl::Time::realtimeSinceStartup())); });
  timer->RegisterForTimer("DailyMissions1", 0.f, nullptr, [&] { log.push_back("b@" + std::to_string(tl::Time::realtimeSinceStartup())); });
  RunUntil(2.4);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].substr(0, 2), "a@");
  RunUntil(3.5);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].substr(0, 2), "b@");
}

TEST_F(EventTimerTest, ACompletionThatRegistersItsKeyAgainKeepsTheNewCountdown) {
  int rounds = 0;
  std::function<void()> again = [&] {
    ++rounds;
    // Registers the key from inside its own completion. If the timer erased the key after the
    // callback, it would delete this new countdown.
    timer->RegisterForTimer("Maintenance", 0.f, nullptr, again);
  };
  timer->RegisterForTimer("Maintenance", 0.f, nullptr, again);
  RunUntil(2.4);
  EXPECT_EQ(rounds, 1);
  EXPECT_EQ(timer->ExpiryTime("Maintenance"), 2);  // registered again at 2.4 s
  RunUntil(3.5);
  EXPECT_EQ(rounds, 2);
}

TEST(EventTimerSweep, CallbacksThatChangeTheTableEndTheSweepSafely) {
  // Each change alters the table while it is being walked, which could leave the sweep with an
  // invalid position if it carried on.
  struct Case {
    const char* name;
    std::function<void(EventTimer*)> change;  // run by the first entry's report
  };
  const Case cases[] = {
      {"removes itself", [](EventTimer* t) { t->RemoveEvent("first"); }},
      {"removes the next", [](EventTimer* t) { t->RemoveEvent("second"); }},
      {"adds entries", [](EventTimer* t) {
         // Adding this many entries at once makes it likely that the container has to move its
         // storage during the sweep.
         for (int i = 0; i < 64; ++i) t->RegisterForTimer("extra" + std::to_string(i), 30.f, nullptr, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine and timer for each case keep the entries added by one case out of the next.
    tl::Engine local;
    local.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    local.scenes().LoadScene("lobby");
    EventTimer* t = tl::CreateGameObject("EventTimer")->AddComponent<EventTimer>();
    local.Tick(1.3f);
    int secondReports = 0;
    // Registering reports at once, so the change stays disarmed until both entries are in the
    // table. The count is reset below for the same reason.
    bool armed = false;
    t->RegisterForTimer("first", 20.f, [&](int) { if (armed) c.change(t); }, [] {});
    t->RegisterForTimer("second", 20.f, [&](int) { ++secondReports; }, [] {});
    secondReports = 0;
    armed = true;
    local.Tick(1.1f);  // one sweep: the change ends it before "second" is visited
    EXPECT_EQ(secondReports, 0);
    armed = false;
    local.Tick(1.1f);  // the next sweep goes on normally
    // An expiry of 0 marks the case that removed "second", where no report may come; in the others
    // the sweep must reach it exactly once.
    EXPECT_EQ(secondReports, t->ExpiryTime("second") == 0 ? 0 : 1);
  }
}

TEST_F(EventTimerTest, RemovedAndReplacedCallbacksAreNeverCalled) {
  int reports = 0;
  timer->RegisterForTimer("a", 0.f, nullptr, [&] { log.push_back("a"); });
  timer->RemoveEvent("a");
  timer->RemoveEvent("never registered");
  timer->RegisterForTimer("b", 0.f, nullptr, [&] { log.push_back("b-old"); });
  // Swaps the callbacks but keeps the expiry, so the countdown still completes in the sweep before
  // 2.4 s.
  timer->UpdateEvents("b", [&](int) { ++reports; }, [&] {
    log.push_back("b-new");
    timer->RemoveEvent("b");  // harmless from its own completion
  });
  EXPECT_EQ(reports, 0);  // replacing callbacks does not report
  // An unknown key is ignored.
  timer->UpdateEvents("missing", nullptr, nullptr);
  RunUntil(2.4);
  EXPECT_EQ(log, std::vector<std::string>{"b-new"});
}

TEST_F(EventTimerTest, TheFirstTimerIsTheInstanceAndACopyRemovesItself) {
  EXPECT_EQ(EventTimer::instance, timer);
  tl::GameObject* copy = tl::CreateGameObject("EventTimer (copy)");
  copy->AddComponent<EventTimer>();
  // The copy's whole game object must be gone after this tick, not just its component.
  engine.Tick();
  EXPECT_EQ(EventTimer::instance, timer);
  EXPECT_EQ(tl::GameObject::Find("EventTimer (copy)"), nullptr);
}

class CoolDownTimerTest : public tl::testing::LobbyFixture {
 protected:
  CoolDownTimerTest() {
    host = tl::CreateGameObject("Hub")->AddComponent<tl::Component>();
    cooldown.GlobalContext = host;
    cooldown.OnCompleteGlobalAction.AddListener([this](bool done) { notes.push_back(done); });
    // Puts the clock at 1 s, so a cool-down started at once ends at 1.5 s.
    engine.Tick(1.f);
  }
  tl::Component* host = nullptr;
  CoolDownTimer cooldown;
  std::vector<bool> notes;
};

TEST_F(CoolDownTimerTest, ASecondTapIsBlockedForHalfASecond) {
  struct Case { float gap; bool secondFires; };
  for (const Case& c : {Case{0.3f, false}, Case{0.6f, true}}) {
    SCOPED_TRACE(c.gap);
    ASSERT_TRUE(cooldown.IsCoolDownComplete());
    cooldown.StartCoolDown();
    // Adding 0.5 rounds to the nearest frame count, so 0.3 gives 3 frames and 0.6 gives 6,
    // whatever the float error.
    engine.TickFrames(static_cast<int>(c.gap * 10.f + 0.5f), 0.1f);
    EXPECT_EQ(cooldown.IsCoolDownComplete(), c.secondFires);
    // Lets about a second pass, so a cool-down from this case cannot fail the assertion that opens
    // the next.
    engine.TickFrames(60);
  }
}

TEST_F(CoolDownTimerTest, NotifiesFalseThenTrueOnceTheLastCoolDownEnds) {
  cooldown.StartCoolDown();
  engine.TickFrames(2, 0.1f);
  cooldown.StartCoolDown();  // moves the end to 1.7 s
  EXPECT_EQ(notes, (std::vector<bool>{false, false}));
  engine.TickFrames(4, 0.1f);  // 1.6 s: the first end has passed, the moved one has not
  EXPECT_EQ(notes, (std::vector<bool>{false, false}));
  engine.TickFrames(2, 0.1f);
  EXPECT_EQ(notes, (std::vector<bool>{false, false, true, true}));
}

TEST_F(CoolDownTimerTest, WithAnInactiveOrNoContextTheEndIsToldAtOnce) {
  host->gameObject()->SetActive(false);
  // The notification and the block are separate: listeners hear true immediately, while
  // IsCoolDownComplete goes by the clock.
  cooldown.StartCoolDown();
  EXPECT_EQ(notes, (std::vector<bool>{false, true}));
  EXPECT_FALSE(cooldown.IsCoolDownComplete());  // the taps stay blocked all the same

  notes.clear();
  cooldown.GlobalContext = nullptr;
  // With no context even the opening false is left out, so a listener must cope with a true that
  // has no false before it.
  cooldown.StartCoolDown();
  EXPECT_EQ(notes, std::vector<bool>{true});
}

TEST_F(CoolDownTimerTest, TheContextFormCallsBackOnceComplete) {
  int called = 0;
  // This form tells only its callback and leaves the global listeners out, as the empty notes
  // show. The callback comes once 0.6 s have passed, not at 0.3 s.
  cooldown.StartCoolDown(host, [&] { ++called; });
  engine.Tick(0.3f);
  EXPECT_EQ(called, 0);
  engine.Tick(0.3f);
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(notes.empty());
}

}  // namespace
