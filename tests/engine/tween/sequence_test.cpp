/*
 * Tests sequences, which place tweens, callbacks and pauses on one timeline. The tests build a
 * sequence, advance the fixture's manager by small frames or by one large step, and compare values
 * and a shared log of events with the expected timeline. Since most tweens here are linear, the
 * expected numbers follow directly from elapsed time. Later tests cover loops, nesting,
 * restarting, and callbacks that end the sequence they belong to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/tweens.hpp"

namespace {

using namespace tl;

constexpr float kFrame = 1.f / 60.f;

class Sequencing : public ::testing::Test {
 protected:
  // Scaled and unscaled time advance equally here; tests that need them to differ call Update
  // themselves.
  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) manager.Update(dt, dt);
  }
  // The value is captured by reference and read again later, so it must outlive the tween; the
  // tests pass the fixture's own fields. Start and completion are logged under the given id.
  Tween Move(float& v, float end, float seconds, const std::string& id) {
    return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, seconds)
        .SetEase(Ease::Linear)
        .OnStart([this, id] { log.push_back(id + ".start"); })
        .OnComplete([this, id] { log.push_back(id + ".complete"); });
  }
  TweenCallback Note(const std::string& id) {
    return [this, id] { log.push_back(id); };
  }

  // No test hands this manager to Tweens, yet what Tweens creates is expected to be advanced by
  // it.
  TweenManager manager;
  float a = 0.f, b = 0.f, c = 0.f;
  std::vector<std::string> log;
};

TEST_F(Sequencing, CallbacksFireInTimeOrderFrameByFrameAndInOneBigStep) {
  // A and B start together at 0 s, c0 comes at 0.25, B ends at 0.5 and A at 1. Then c1 fires, C
  // runs from 1 to 2, and c2 precedes the sequence's own completion.
  const std::vector<std::string> expected{"seq.start", "A.start", "B.start", "c0",         "B.complete",
                                          "A.complete", "c1",     "C.start", "C.complete", "c2",
                                          "seq.complete"};
  // The single 10 s step jumps over the whole timeline and must still give the same order as the
  // small frames.
  for (float dt : {kFrame, 10.f}) {
    SCOPED_TRACE(dt);
    log.clear();
    a = b = c = 0.f;
    Sequence s = Tweens::NewSequence()
                     .Append(Move(a, 1.f, 1.f, "A"))
                     .Join(Move(b, 1.f, 0.5f, "B"))
                     .InsertCallback(0.25f, Note("c0"))
                     .AppendCallback(Note("c1"))
                     .Append(Move(c, 1.f, 1.f, "C"))
                     .AppendCallback(Note("c2"))
                     .OnStart(Note("seq.start"))
                     .OnComplete(Note("seq.complete"));
    // A and C last 1 s each; B runs beside A and the callbacks take no time, so the total is 2 s.
    EXPECT_FLOAT_EQ(s.Duration(), 2.f);
    // 130 frames are about 2.17 s, a little more than the sequence needs.
    Frames(dt == kFrame ? 130 : 1, dt);
    EXPECT_EQ(log, expected);
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_FLOAT_EQ(b, 1.f);
    EXPECT_FLOAT_EQ(c, 1.f);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(manager.ActiveCount(), 0u);
  }
}

TEST_F(Sequencing, ItemsReadTheirStartWhenReachedAndIntervalsShiftThem) {
  Sequence s = Tweens::NewSequence()
                   .Append(Tweens::To([&] { return a; }, [&](float x) { a = x; }, 0.7f, 1.f).SetEase(Ease::Linear))
                   .Append(Tweens::To([&] { return a; }, [&](float x) { a = x; }, 1.f, 1.f)
                               .SetEase(Ease::Linear)
                               .SetDelay(0.2f))
                   .PrependInterval(0.5f)
                   .AppendInterval(0.3f);
  // 0.5 prepended, 1 for the first item, 0.2 delay plus 1 for the second, and 0.3 at the end make
  // 3 s.
  EXPECT_FLOAT_EQ(s.Duration(), 3.f);
  Frames(29);  // the prepended half second
  EXPECT_FLOAT_EQ(a, 0.f);
  Frames(1);
  Frames(60);
  EXPECT_NEAR(a, 0.7f, 1e-3f);
  Frames(12);  // the second item's delay
  EXPECT_NEAR(a, 0.7f, 1e-3f);
  // Half of the second item has passed. It started from the 0.7 left by the first, so the value is
  // 0.7 + 0.3 * 0.5 = 0.85.
  Frames(30);
  EXPECT_NEAR(a, 0.85f, 1e-2f);
  Frames(30);
  EXPECT_FLOAT_EQ(a, 1.f);
  EXPECT_TRUE(s.IsActive());  // the trailing interval
  // The trailing 0.3 s are 18 frames; two more allow for rounding in the summed time.
  Frames(20);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(Sequencing, RestartLoopsReplayItemsAndCallbacksEveryLoopAndYoyoComesBack) {
  int calls = 0;
  Sequence s = Tweens::NewSequence()
                   .Append(Tweens::To([&] { return a; }, [&](float x) { a = x; }, 1.f, 1.f).SetEase(Ease::Linear))
                   .InsertCallback(0.5f, [&] { ++calls; })
                   .SetLoops(3, LoopType::Restart);
  // One full loop and a quarter of the second: the value is back at 0.25, and the callback at 0.5
  // has fired in the first loop only.
  manager.Update(1.25f, 1.25f);
  EXPECT_NEAR(a, 0.25f, 1e-3f);
  EXPECT_EQ(calls, 1);
  manager.Update(10.f, 10.f);
  EXPECT_EQ(calls, 3);
  EXPECT_FLOAT_EQ(a, 1.f);
  EXPECT_FALSE(s.IsActive());

  Sequence yoyo = Tweens::NewSequence()
                      .Append(Tweens::To([&] { return b; }, [&](float x) { b = x; }, 1.f, 1.f).SetEase(Ease::Linear))
                      .SetLoops(2, LoopType::Yoyo);
  // The second loop runs backwards, so 1.5 s is halfway home; after 2 s the value rests at the
  // start.
  manager.Update(1.5f, 1.5f);
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  manager.Update(1.f, 1.f);
  EXPECT_FLOAT_EQ(b, 0.f);
  EXPECT_FALSE(yoyo.IsActive());
}

TEST_F(Sequencing, AnEndlessDelayedSequenceWaitsOnceThenKeepsLooping) {
  int loops = 0;
  Sequence s = Tweens::NewSequence()
                   .Append(Tweens::To([&] { return a; }, [&](float x) { a = x; }, 1.f, 0.5f).SetEase(Ease::Linear))
                   .SetDelay(2.f)
                   .SetLoops(-1)
                   .OnStepComplete([&] { ++loops; });
  // One frame short of the 2 s delay.
  Frames(119);
  EXPECT_FLOAT_EQ(a, 0.f);
  // One frame finishes the delay, five loops of 30 frames follow, and 15 more reach the middle of
  // the sixth. If the delay were repeated in each loop, the count would fall short.
  Frames(1 + 30 * 5 + 15);
  EXPECT_EQ(loops, 5);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
  s.Complete();  // endless: ignored
  EXPECT_TRUE(s.IsPlaying());
}

TEST_F(Sequencing, NestedSequencesPlayInsideTheirParent) {
  Sequence inner = Tweens::NewSequence()
                       .Append(Move(b, 1.f, 0.5f, "B"))
                       .AppendCallback(Note("inner"));
  // The outer handle is dropped at once; the manager still plays the sequence.
  Tweens::NewSequence().Append(Move(a, 1.f, 0.5f, "A")).Append(inner).AppendCallback(Note("outer"));
  manager.Update(5.f, 5.f);
  EXPECT_EQ(log, (std::vector<std::string>{"A.start", "A.complete", "B.start", "B.complete", "inner", "outer"}));
  EXPECT_FLOAT_EQ(b, 1.f);
}

TEST_F(Sequencing, PausedSequenceKeptAfterCompletionRestartsFromItsStartValues) {
  Sequence s = Tweens::NewSequence()
                   .Append(Tweens::To([&] { return a; }, [&](float x) { a = x; }, 0.7f, 1.f).SetEase(Ease::Linear))
                   .Append(Tweens::To([&] { return a; }, [&](float x) { a = x; }, 1.f, 1.f).SetEase(Ease::Linear))
                   .SetUnscaled()
                   .SetAutoKill(false);
  s.Pause();
  // The scaled step is 0 and the unscaled one 5 s, so here the pause alone holds the value still.
  manager.Update(0.f, 5.f);
  EXPECT_FLOAT_EQ(a, 0.f);
  s.Restart();
  manager.Update(0.f, 5.f);  // unscaled: runs at time scale 0
  EXPECT_FLOAT_EQ(a, 1.f);
  EXPECT_TRUE(s.IsComplete());
  s.Restart();
  // Restart writes the captured start value straight away, without waiting for an update.
  EXPECT_FLOAT_EQ(a, 0.f);
  // Half of the first item, which runs from 0 to 0.7, gives 0.35.
  manager.Update(0.f, 0.5f);
  EXPECT_NEAR(a, 0.35f, 1e-3f);
  s.Pause();
  manager.Update(0.f, 5.f);
  EXPECT_NEAR(a, 0.35f, 1e-3f);
}

TEST_F(Sequencing, ACallbackThatKillsOrCompletesItsSequenceStopsItSafely) {
  // The handle is declared before the sequence is built so that the callback can capture it by
  // reference; by the time the callback runs, it has been assigned.
  Sequence killer;
  killer = Tweens::NewSequence()
               .AppendCallback(Note("first"))
               .AppendCallback([&] { killer.Kill(); })
               .AppendCallback(Note("never"))
               .Append(Move(a, 1.f, 1.f, "A"))
               .OnKill(Note("killed"));
  // This step would cover the whole timeline, so the kill must also stop the items still due
  // within the same update.
  manager.Update(5.f, 5.f);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "killed"}));
  EXPECT_FLOAT_EQ(a, 0.f);

  log.clear();
  Sequence completer;
  completer = Tweens::NewSequence()
                  .Append(Move(b, 1.f, 1.f, "B"))
                  .InsertCallback(0.1f, [&] {
                    log.push_back("finish");
                    completer.Complete();
                  })
                  .AppendCallback(Note("end"))
                  .OnComplete(Note("seq.complete"));
  // Ten frames are about 0.17 s: past the callback at 0.1 but far from B's end at 1 s. The
  // completion events therefore come from the Complete call inside the callback.
  Frames(10);
  EXPECT_EQ(log, (std::vector<std::string>{"B.start", "finish", "B.complete", "end", "seq.complete"}));
  EXPECT_FLOAT_EQ(b, 1.f);
  EXPECT_FALSE(completer.IsActive());
}

TEST_F(Sequencing, ItemsAreControlledThroughTheirSequenceAndCannotBeAddedTwice) {
  Tween item = Move(a, 1.f, 1.f, "A");
  Sequence s = Tweens::NewSequence().Append(item);
  Sequence other = Tweens::NewSequence().Append(item);  // refused: already in s
  EXPECT_FLOAT_EQ(other.Duration(), 0.f);
  item.Kill();   // ignored: the sequence drives it
  item.Pause();  // ignored
  Frames(30);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
  // Killing the owner stops the item where it stands, at 0.5, without moving it to its end.
  s.Kill();
  Frames(60);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
}

}  // namespace
