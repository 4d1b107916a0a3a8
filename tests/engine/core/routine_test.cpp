/*
 * Checks coroutine routines, the frame clock, the random source and the main-thread queue against
 * a real engine. The routine tests share a fixture whose component starts coroutines that append
 * marks to a vector or count in an int; frames are then ticked and the marks show how far each
 * coroutine got. Coroutines hold references or pointers to test locals, so those locals must
 * outlive the last tick. The clock and random tests need no engine and drive their objects
 * directly.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace {

using namespace tl;

// Adds nothing to Component; the tests need some concrete component to own routines, since
// StartRoutine and StopRoutine are called through one.
struct Host : Component {};

// GoogleTest builds a new fixture for each test, so routines left waiting in one test are not
// counted in the next.
class Routines : public ::testing::Test {
 protected:
  Routines() {
    // The scene is loaded before the first object is created, so that object has a scene to belong
    // to.
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    host = CreateGameObject("Host")->AddComponent<Host>();
  }
  Engine engine;
  Host* host;
};

// Leaves 1 before the wait and 2 after it, so a size of 1 means still waiting or stopped, and 2
// means finished. The vector is taken by reference and must outlive the routine.
Routine Mark(std::vector<int>& out, float seconds, bool realtime) {
  out.push_back(1);
  if (realtime) {
    co_await WaitForSecondsRealtime{seconds};
  } else {
    co_await WaitForSeconds{seconds};
  }
  out.push_back(2);
}

TEST_F(Routines, RunsToTheFirstWaitAtOnceAndResumesAfterTheWait) {
  std::vector<int> out;
  host->StartRoutine(Mark(out, 0.5f, false));
  EXPECT_EQ(out, (std::vector<int>{1}));
  engine.TickFrames(29);  // 29/60 s < 0.5 s
  EXPECT_EQ(out.size(), 1u);
  // 31 frames make about 0.517 s. Going one frame beyond 30 keeps rounding in the summed frame
  // times from deciding the result.
  engine.TickFrames(2);
  EXPECT_EQ(out, (std::vector<int>{1, 2}));
}

TEST_F(Routines, AScaledWaitStandsStillAtTimeScaleZeroAndARealtimeWaitDoesNot) {
  std::vector<int> scaled, real;
  // Set before either routine starts, so the scaled wait gains nothing during the 60 frames, while
  // one second passes for the realtime wait.
  Time::SetTimeScale(0);
  host->StartRoutine(Mark(scaled, 0.2f, false));
  host->StartRoutine(Mark(real, 0.2f, true));
  engine.TickFrames(60);
  EXPECT_EQ(scaled.size(), 1u);
  EXPECT_EQ(real.size(), 2u);
  Time::SetTimeScale(1);
  // 20 frames are about 0.33 s, enough for the whole 0.2 s wait, which had made no progress so
  // far.
  engine.TickFrames(20);
  EXPECT_EQ(scaled.size(), 2u);
}

TEST_F(Routines, StopWithTheirComponentOnDestroyAndOnDeactivationAndByHandle) {
  std::vector<int> a, b, c;
  host->StartRoutine(Mark(a, 0.1f, false));
  auto* other = CreateGameObject("Other")->AddComponent<Host>();
  other->StartRoutine(Mark(b, 0.1f, false));
  RoutineHandle h = host->StartRoutine(Mark(c, 0.1f, false));
  host->StopRoutine(h);
  Destroy(host->gameObject());
  other->gameObject()->SetActive(false);
  // 30 frames are 0.5 s, five times the wait, so a routine that had survived would have added its
  // second mark.
  engine.TickFrames(30);
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 1u);
  EXPECT_EQ(c.size(), 1u);
  EXPECT_EQ(engine.routines().Count(), 0u);
  // An inactive object cannot start one.
  EXPECT_FALSE(other->StartRoutine(Mark(b, 0.1f, false)));
}

Routine Child(std::vector<int>& out) {
  out.push_back(10);
  co_await NextFrame{};
  out.push_back(11);
}

Routine Parent(std::vector<int>& out) {
  out.push_back(1);
  co_await Child(out);
  out.push_back(2);
  // The vector ends with four entries, so this condition stays false and keeps the parent alive
  // for the IsRunning and StopRoutine checks.
  co_await WaitUntil{[&out] { return out.size() > 100; }};
}

TEST_F(Routines, AnAwaitedRoutineRunsToItsEndBeforeTheAwaitingOneGoesOn) {
  std::vector<int> out;
  RoutineHandle h = host->StartRoutine(Parent(out));
  // Awaiting the child runs it at once up to its own first wait, so 10 is there before any tick.
  EXPECT_EQ(out, (std::vector<int>{1, 10}));
  engine.Tick();
  // The child's end and the parent's next step fall in the same tick; no extra frame is lost
  // between 11 and 2.
  EXPECT_EQ(out, (std::vector<int>{1, 10, 11, 2}));
  EXPECT_TRUE(engine.routines().IsRunning(h));
  host->StopRoutine(h);
  EXPECT_FALSE(engine.routines().IsRunning(h));
}

// The handle comes by pointer because it exists only once StartRoutine has returned. The first
// wait lets the caller store it before the routine reads it.
Routine StopsItself(Host* host, RoutineHandle* self, int* after) {
  co_await NextFrame{};
  host->StopRoutine(*self);
  ++*after;  // the routine finishes its step; it is not resumed again
  co_await NextFrame{};
  ++*after;
}

TEST_F(Routines, ARoutineMayStopItself) {
  RoutineHandle h;
  int after = 0;
  h = host->StartRoutine(StopsItself(host, &h, &after));
  engine.TickFrames(5);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(engine.routines().Count(), 0u);
}

// The handles are taken by value so that the coroutine frame keeps its own copy; the list passed
// by the caller is a temporary.
Routine WaitsForAll(std::vector<RoutineHandle> hs, bool* done) {
  co_await WaitAll{hs};
  *done = true;
}

TEST_F(Routines, WaitAllEndsWhenEveryRoutineHasEnded) {
  std::vector<int> a, b;
  bool done = false;
  auto h1 = host->StartRoutine(Mark(a, 0.1f, false));
  auto h2 = host->StartRoutine(Mark(b, 0.3f, false));
  host->StartRoutine(WaitsForAll({h1, h2}, &done));
  // 12 frames are 0.2 s: the 0.1 s routine has ended and the 0.3 s one has not. After 22 frames,
  // about 0.37 s, both have.
  engine.TickFrames(12);
  EXPECT_FALSE(done);
  engine.TickFrames(10);
  EXPECT_TRUE(done);
}

TEST(ClockTest, FixedStepsFollowScaledTimeWithACap) {
  struct Case {
    float timeScale;
    float frame;
    int frames;
    int expectedSteps;
  } cases[] = {
      {1.f, 1.f / 60.f, 60, 50},  // 1 s of frames, 0.02 s steps
      {0.5f, 1.f / 60.f, 60, 25},
      {0.f, 1.f / 60.f, 60, 0},
      {1.f, 1.f, 1, Clock::kMaxFixedStepsPerFrame},  // a long hitch is capped
  };
  for (const Case& c : cases) {
    // A new clock per case keeps leftover time from one case out of the next.
    Clock clock(true);
    clock.timeScale = c.timeScale;
    int steps = 0;
    for (int i = 0; i < c.frames; ++i) {
      clock.BeginFrame(c.frame);
      steps += clock.TakeFixedSteps();
    }
    // One step of tolerance, because summing 1/60 s in floats can put the last 0.02 s step just
    // before or just after the final frame.
    EXPECT_NEAR(steps, c.expectedSteps, 1) << "time scale " << c.timeScale << ", frame " << c.frame;
  }
}

TEST(ClockTest, ScaledUnscaledAndRealTimeDiffer) {
  Clock clock(true);
  clock.timeScale = 0.5f;
  clock.BeginFrame(0.1f);
  clock.BeginFrame(1.0f);  // cut to the maximum frame
  // The long frame counts only up to the maximum here and in the scaled time, while
  // realtimeSinceStartup keeps the full 1.1 s.
  EXPECT_NEAR(clock.unscaledTime(), 0.1f + Clock::kMaximumDeltaTime, 1e-6);
  EXPECT_NEAR(clock.time(), 0.5f * (0.1f + Clock::kMaximumDeltaTime), 1e-6);
  EXPECT_NEAR(clock.realtimeSinceStartup(), 1.1, 1e-6);
  EXPECT_EQ(clock.frameCount(), 2);
}

TEST(RandomTest, RangesFollowTheEngineRules) {
  RandomSource r(42);
  for (int i = 0; i < 2000; ++i) {
    // The first bound is included and the second is not, also when they are reversed: Range(3, 0)
    // gives 1 to 3. Equal bounds return that value.
    int v = r.Range(0, 3);
    EXPECT_TRUE(v >= 0 && v < 3);
    EXPECT_EQ(r.Range(5, 5), 5);
    int rev = r.Range(3, 0);
    EXPECT_TRUE(rev > 0 && rev <= 3) << rev;
    float f = r.Range(2.f, 1.f);
    EXPECT_TRUE(f >= 1.f && f <= 2.f);
    float u = r.Value();
    EXPECT_TRUE(u >= 0.f && u <= 1.f);
    glm::vec2 c = r.InsideUnitCircle();
    EXPECT_LE(c.x * c.x + c.y * c.y, 1.f + 1e-6f);
  }
  RandomSource a(7), b(7);
  EXPECT_EQ(a.Range(0, 1000000), b.Range(0, 1000000));
}

TEST(MainThreadQueueTest, WorkPostedFromAnotherThreadRunsInTheNextFrame) {
  Engine engine;
  int ran = 0;
  std::thread worker([&] { engine.mainThread().Post([&] { ++ran; }); });
  // Joining first means the worker has finished posting and no longer touches ran. The zero then
  // shows that Post only queues the work.
  worker.join();
  EXPECT_EQ(ran, 0);
  engine.Tick();
  EXPECT_EQ(ran, 1);
}

}  // namespace
