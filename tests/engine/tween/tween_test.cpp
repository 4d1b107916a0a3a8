/*
 * Tests single tweens on a manager that is advanced by hand, with no engine involved. Most tests
 * animate the fixture's value, step time in frames of 1/60 s or in one large step, and compare the
 * value, the handle's state and the logged callbacks. The first half covers timing, start values,
 * types and loops; the rest covers control through handles, lifetime links, and callbacks that
 * change tweens during an update. Punch, shake and zero duration come last.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/color.hpp"
#include "engine/tween/tweens.hpp"

namespace {

using namespace tl;

constexpr float kFrame = 1.f / 60.f;

class Tweening : public ::testing::Test {
 protected:
  // Scaled and unscaled steps are separate so that a test can freeze one and let the other run.
  void Frames(int n, float dt = kFrame, float udt = kFrame) {
    for (int i = 0; i < n; ++i) manager.Update(dt, udt);
  }
  // The start value is not passed in: the tween reads it through the getter, so changing the field
  // before the tween starts changes its path.
  Tween FloatTo(float end, float seconds) {
    return Tweens::To([this] { return value; }, [this](float v) { value = v; }, end, seconds);
  }
  // Hooks four events and logs them as "id.event", so a test can compare their exact order and
  // number.
  Tween Logged(Tween t, const std::string& id) {
    return t.OnStart([this, id] { log.push_back(id + ".start"); })
        .OnStepComplete([this, id] { log.push_back(id + ".step"); })
        .OnComplete([this, id] { log.push_back(id + ".complete"); })
        .OnKill([this, id] { log.push_back(id + ".kill"); });
  }

  TweenManager manager;
  float value = 0.f;
  std::vector<std::string> log;
};

TEST_F(Tweening, ReachesTheEndValueAndFiresStartCompleteThenKillOnce) {
  Tween t = Logged(FloatTo(10.f, 1.f).SetEase(Ease::Linear), "t");
  Frames(30);
  EXPECT_NEAR(value, 5.f, 1e-3f);
  EXPECT_TRUE(t.IsPlaying());
  Frames(40);
  EXPECT_FLOAT_EQ(value, 10.f);
  // A finished loop counts as a step even when there is just one, so the step precedes the
  // completion. The kill comes last because a finished tween is removed by default.
  EXPECT_EQ(log, (std::vector<std::string>{"t.start", "t.step", "t.complete", "t.kill"}));
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(manager.ActiveCount(), 0u);
}

TEST_F(Tweening, OutBackOvershootsTheEndAndSettlesOnIt) {
  // The returned handle is discarded; the manager goes on playing the tween.
  FloatTo(1.f, 1.f).SetEase(Ease::OutBack);
  float peak = 0.f;
  for (int i = 0; i < 70; ++i) {
    Frames(1);
    peak = std::max(peak, value);
  }
  EXPECT_GT(peak, 1.05f);
  EXPECT_FLOAT_EQ(value, 1.f);
}

TEST_F(Tweening, StartValueIsReadWhenTheDelayEnds) {
  FloatTo(10.f, 1.f).SetEase(Ease::Linear).SetDelay(0.5f);
  Frames(15);  // a quarter second: still waiting
  EXPECT_FLOAT_EQ(value, 0.f);
  value = 4.f;  // someone else moved it during the delay
  // 15 frames end the half-second delay and 30 play half of the tween. From the changed start 4
  // that gives 4 + (10 - 4) * 0.5 = 7.
  Frames(15 + 30);
  EXPECT_NEAR(value, 7.f, 1e-3f);
}

TEST_F(Tweening, RelativeAddsTheEndToTheStartAndFromPutsTheStartInPlaceAtOnce) {
  value = 3.f;
  // The end is an offset here: 3 + 2 = 5.
  FloatTo(2.f, 0.5f).SetRelative(true);
  Frames(40);
  EXPECT_FLOAT_EQ(value, 5.f);

  // The given number is the start and the current value, 5, becomes the end.
  Tweens::From([this] { return value; }, [this](float v) { value = v; }, -1.f, 0.5f);
  EXPECT_FLOAT_EQ(value, -1.f);  // before any update
  Frames(40);
  EXPECT_FLOAT_EQ(value, 5.f);
}

TEST_F(Tweening, IntCountsUpInWholeStepsAndColourAndVectorsInterpolate) {
  int coins = 100;
  Color colour = Color::Black();
  glm::vec3 pos{0.f};
  Tweens::To([&] { return coins; }, [&](int v) { coins = v; }, 200, 2.f).SetEase(Ease::Linear);
  Tweens::To([&] { return colour; }, [&](const Color& c) { colour = c; }, Color::White(), 2.f).SetEase(Ease::Linear);
  Tweens::To([&] { return pos; }, [&](const glm::vec3& p) { pos = p; }, glm::vec3{2.f, 4.f, 6.f}, 2.f)
      .SetEase(Ease::Linear);
  // 60 frames are half of the 2 s, so 100 to 200 stands at 150 and the y component, 0 to 4, at 2.
  Frames(60);
  EXPECT_EQ(coins, 150);
  EXPECT_NEAR(colour.g, 0.5f, 1e-3f);
  EXPECT_NEAR(pos.y, 2.f, 1e-3f);
  Frames(70);
  EXPECT_EQ(coins, 200);
  EXPECT_EQ(colour, Color::White());
  // The end is compared exactly: the last step must deliver the end value itself and not one
  // accumulated from steps.
  EXPECT_EQ(pos, (glm::vec3{2.f, 4.f, 6.f}));
}

TEST_F(Tweening, UnscaledTweenRunsAtTimeScaleZeroAndAScaledOneWaits) {
  float scaledValue = 0.f;
  FloatTo(1.f, 0.5f).SetUnscaled();
  Tweens::To([&] { return scaledValue; }, [&](float v) { scaledValue = v; }, 1.f, 0.5f);
  // The fixture's tween gets a full second and finishes, while the other one receives no time at
  // all.
  Frames(60, 0.f, kFrame);  // time scale 0: scaled time stands still
  EXPECT_FLOAT_EQ(value, 1.f);
  EXPECT_FLOAT_EQ(scaledValue, 0.f);
}

struct LoopCase {
  const char* name;
  int loops;
  LoopType type;
  float seconds;        // played after creation
  float expected;       // value (0 -> 10 over 1 s, linear)
  int steps;            // OnStepComplete count
  bool completed;
};

TEST_F(Tweening, LoopsRestartOrYoyoAndCountTheirSteps) {
  // For the yoyo at 1.25 s, a quarter of the backward loop is done, so the value is 7.5. At 7.25 s
  // seven loops are complete and the eighth runs backwards, which again gives 7.5.
  const LoopCase cases[] = {
      {"restart, mid second loop", 3, LoopType::Restart, 1.25f, 2.5f, 1, false},
      {"yoyo, mid second loop", 3, LoopType::Yoyo, 1.25f, 7.5f, 1, false},
      {"yoyo, two loops end at the start", 2, LoopType::Yoyo, 5.f, 0.f, 2, true},
      {"yoyo, three loops end at the end", 3, LoopType::Yoyo, 5.f, 10.f, 3, true},
      {"endless restart keeps going", -1, LoopType::Restart, 7.5f, 5.f, 7, false},
      {"endless yoyo keeps going", -1, LoopType::Yoyo, 7.25f, 7.5f, 7, false},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    value = 0.f;
    int steps = 0;
    bool completed = false;
    Tween t = FloatTo(10.f, 1.f)
                  .SetEase(Ease::Linear)
                  .SetLoops(c.loops, c.type)
                  .OnStepComplete([&] { ++steps; })
                  .OnComplete([&] { completed = true; });
    manager.Update(c.seconds, c.seconds);  // one big step crosses every loop boundary
    EXPECT_NEAR(value, c.expected, 1e-3f);
    // Each loop crossed within the one step is counted separately, so 5 s on a three-loop tween
    // gives three steps, not one.
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(completed, c.completed);
    // The endless and unfinished tweens would otherwise go on writing to the shared value during
    // the next case.
    t.Kill();
  }
}

TEST_F(Tweening, KillStopsWithoutCompletingAndKillWithCompleteFinishesFirst) {
  Tween a = Logged(FloatTo(10.f, 1.f).SetEase(Ease::Linear), "a");
  Frames(30);
  a.Kill();
  Frames(60);
  EXPECT_NEAR(value, 5.f, 1e-3f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.start", "a.kill"}));

  log.clear();
  // The value stands at 5 after the first kill, so this tween runs from 5 down to 0.
  Tween b = Logged(FloatTo(0.f, 1.f), "b");
  // A single frame is enough to fire the start event, but leaves the tween far from its end.
  Frames(1);
  // With true, the end value is applied and the step and completion events fire before the kill.
  b.Kill(true);
  EXPECT_FLOAT_EQ(value, 0.f);
  EXPECT_EQ(log, (std::vector<std::string>{"b.start", "b.step", "b.complete", "b.kill"}));
}

TEST_F(Tweening, CompleteJumpsToTheEndFiresOnCompleteAndAKeptTweenRestarts) {
  Tween t = Logged(FloatTo(10.f, 1.f).SetAutoKill(false).SetEase(Ease::Linear), "t");
  Frames(6);
  t.Complete();
  EXPECT_FLOAT_EQ(value, 10.f);
  // There is no kill event, because automatic removal was switched off; that is what allows the
  // restart below.
  EXPECT_EQ(log, (std::vector<std::string>{"t.start", "t.step", "t.complete"}));
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsPlaying());

  t.Restart();
  EXPECT_FLOAT_EQ(value, 0.f);  // back to the start value it captured
  Frames(30);
  EXPECT_NEAR(value, 5.f, 1e-3f);
  EXPECT_TRUE(t.IsPlaying());
}

TEST_F(Tweening, PauseHoldsTheValueAndPlayResumes) {
  int pauses = 0;
  Tween t = FloatTo(10.f, 1.f).SetEase(Ease::Linear).OnPause([&] { ++pauses; });
  Frames(30);
  t.Pause();
  // Pausing again must not report a second pause, hence the count of one.
  t.Pause();
  Frames(30);
  EXPECT_NEAR(value, 5.f, 1e-3f);
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_EQ(pauses, 1);
  t.Play();
  // With the pause left out, 45 frames have been played: 0.75 of the way to 10.
  Frames(15);
  EXPECT_NEAR(value, 7.5f, 1e-3f);
}

TEST_F(Tweening, AKilledTweensHandleIsInert) {
  int completes = 0;
  Tween t = FloatTo(10.f, 1.f).OnComplete([&] { ++completes; });
  t.Kill();
  Frames(1);  // the manager drops it
  t.Complete();
  t.Restart();
  t.Play();
  // Setters on a dead handle must still return something that can be chained, although they change
  // nothing.
  t.SetEase(Ease::OutBack).SetDelay(1.f);
  // The old duration and the new delay together are 2 s, but a revived tween would already show a
  // changed value here.
  Frames(90);
  EXPECT_FALSE(t.IsActive());
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_FLOAT_EQ(t.Duration(), 0.f);
  EXPECT_FLOAT_EQ(value, 0.f);
  EXPECT_EQ(completes, 0);
  // A handle that never had a tween accepts calls too and converts to false.
  Tween empty;
  empty.Kill(true);
  EXPECT_FALSE(empty);
}

TEST_F(Tweening, ALinkedTweenDiesQuietlyWhenItsTargetIsGone) {
  // The char has no meaning of its own; only the lifetime of the shared object matters. The link
  // must not keep it alive, or the reset below would have no effect.
  auto life = std::make_shared<char>(0);
  int callbacks = 0;
  Tween t = FloatTo(10.f, 1.f).SetLink(life).OnKill([&] { ++callbacks; }).OnComplete([&] { ++callbacks; });
  Frames(6);
  const float before = value;
  life.reset();
  Frames(90);
  EXPECT_FLOAT_EQ(value, before);
  EXPECT_FALSE(t.IsActive());
  // Unlike an explicit Kill, the loss of the linked object fires neither callback.
  EXPECT_EQ(callbacks, 0);
}

TEST_F(Tweening, KillByTargetStopsOnlyThatTargetsTweens) {
  int a = 0, b = 0;
  // The address of the variable serves as the key by which the tweens are later found and killed.
  Tweens::To([&] { return a; }, [&](int v) { a = v; }, 100, 1.f).SetTarget(&a);
  Tweens::To([&] { return a; }, [&](int v) { a = v; }, 100, 1.f).SetTarget(&a);
  Tween other = Tweens::To([&] { return b; }, [&](int v) { b = v; }, 100, 1.f).SetTarget(&b);
  EXPECT_EQ(Tweens::Kill(&a), 2);
  Frames(70);
  // The kill came before the first update, so nothing was ever written to this variable.
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 100);
}

TEST_F(Tweening, CallbacksMayKillCompleteOrRestartTheirOwnTween) {
  // The empty handle comes first so that the callback can capture it by reference and use what is
  // assigned to it afterwards.
  Tween self;
  int updates = 0;
  self = FloatTo(10.f, 1.f).SetEase(Ease::Linear).OnUpdate([&] {
    if (++updates == 3) self.Kill();
  });
  Frames(10);
  EXPECT_EQ(updates, 3);
  EXPECT_FALSE(self.IsActive());

  int completes = 0;
  value = 0.f;
  Tween completing;
  // Completing from within the update callback must neither fire the completion twice nor recurse
  // without end.
  completing = FloatTo(10.f, 1.f).OnUpdate([&] { completing.Complete(); }).OnComplete([&] { ++completes; });
  Frames(1);
  EXPECT_FLOAT_EQ(value, 10.f);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(completing.IsActive());

  int restarts = 0;
  value = 0.f;
  Tween restarting;
  // The first two completions restart the tween and the third lets it finish, so the count ends at
  // 3.
  restarting = FloatTo(10.f, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
    if (++restarts < 3) restarting.Restart();
  });
  // Each step is far longer than the 0.5 s run, so three of them suffice even if an update plays
  // no more than one run.
  manager.Update(5.f, 5.f);
  manager.Update(5.f, 5.f);
  manager.Update(5.f, 5.f);
  EXPECT_EQ(restarts, 3);
  EXPECT_FALSE(restarting.IsActive());
}

TEST_F(Tweening, ACallbackMayKillEveryOtherTweenMidUpdate) {
  float other = 0.f;
  Tween second;
  // The first tween ends after about six frames, and its callback then kills everything while the
  // manager is still inside its update.
  FloatTo(1.f, 0.1f).OnComplete([&] { manager.KillAll(); });
  second = Tweens::To([&] { return other; }, [&](float v) { other = v; }, 1.f, 1.f);
  Frames(10);
  EXPECT_FALSE(second.IsActive());
  EXPECT_EQ(manager.ActiveCount(), 0u);
}

TEST_F(Tweening, PunchSwingsAroundTheStartAndEndsOnIt) {
  glm::vec3 scale{1.f};
  Tweens::Punch([&] { return scale; }, [&](const glm::vec3& s) { scale = s; }, glm::vec3{0.1f}, 0.2f, 10, 0.1f);
  float hi = 1.f, lo = 1.f;
  for (int i = 0; i < 20; ++i) {
    // Steps of 0.01 s give 20 samples over the 0.2 s punch, where normal frames would give 12 and
    // could miss the peak.
    Frames(1, 0.01f, 0.01f);
    hi = std::max(hi, scale.x);
    lo = std::min(lo, scale.x);
  }
  EXPECT_GT(hi, 1.03f);
  // The swing may not exceed the start plus the punch, 1 + 0.1; the small margin covers rounding.
  EXPECT_LE(hi, 1.1f + 1e-4f);
  EXPECT_LT(lo, 1.f);
  EXPECT_GT(lo, 0.98f);  // elasticity 0.1: it barely swings back
  EXPECT_EQ(scale, glm::vec3{1.f});
}

TEST_F(Tweening, ShakeIsRepeatableFromASeedStaysInStrengthAndEndsAtTheStart) {
  auto run = [&](unsigned seed) {
    unsigned state = seed;
    // The generator changes the captured state on each call, so a seed fixes the whole series.
    // Dropping the low 8 bits leaves 24, which a float holds exactly, and dividing by 2^24 gives a
    // number from 0 up to but not including 1.
    auto random01 = [&state] {
      state = state * 1664525u + 1013904223u;
      return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    glm::vec3 pos{5.f, 0.f, 0.f};
    std::vector<glm::vec3> path;
    Tweens::Shake([&] { return pos; }, [&](const glm::vec3& p) { pos = p; }, 0.5f, glm::vec3{1.f, 1.f, 0.f}, random01);
    // 40 frames outlast the 30 that the shake needs, so it has ended before the local variables it
    // refers to go out of scope.
    for (int i = 0; i < 40; ++i) {
      Frames(1);
      path.push_back(pos);
      EXPECT_LE(std::abs(pos.x - 5.f), 1.f + 1e-4f);
      EXPECT_LE(std::abs(pos.y), 1.f + 1e-4f);
      // The strength on z is 0, so that axis must not move.
      EXPECT_FLOAT_EQ(pos.z, 0.f);
    }
    EXPECT_EQ(pos, (glm::vec3{5.f, 0.f, 0.f}));
    return path;
  };
  const auto a = run(7), b = run(7), c = run(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Guards against a shake that passes the other checks by hardly moving.
  float moved = 0.f;
  for (const auto& p : a) moved = std::max(moved, std::abs(p.x - 5.f) + std::abs(p.y));
  EXPECT_GT(moved, 0.3f);
}

TEST_F(Tweening, ZeroDurationAppliesOnTheNextUpdate) {
  Tween t = FloatTo(7.f, 0.f);
  // Creating the tween alone does not touch the value, even with no duration.
  EXPECT_FLOAT_EQ(value, 0.f);
  // An update in which no time passes is enough to apply the end value and finish the tween.
  Frames(1, 0.f, 0.f);
  EXPECT_FLOAT_EQ(value, 7.f);
  EXPECT_FALSE(t.IsActive());
}

}  // namespace
