/*
 * Tests a stack-like pool, the helper that keeps such pools by type and name, and a clock that
 * counts scaled game time. Elements come from a create function or from the blueprint, pass
 * through the push hook on their way in and the pop hook on their way out. The clock test advances
 * an engine by frames, so its results do not depend on real time.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/frame/in_game_time_manager.hpp"
#include "game/frame/simple_pool.hpp"

namespace {

TEST(SimplePoolTest, PopulatePopAndPushFollowTheirHooks) {
  int created = 0, pushed = 0, popped = 0;
  // The create function adds a running count to the blueprint, so 101, 102 and so on reveal the
  // order in which elements were made.
  SimplePool<int> pool([&](const int& b) { return b + ++created; }, [&](int&) { ++pushed; }, [&](int&) { ++popped; });
  pool.Blueprint = 100;
  EXPECT_TRUE(pool.Populate(0));
  EXPECT_TRUE(pool.Populate(-1));
  EXPECT_EQ(pool.Count(), 0u);
  EXPECT_TRUE(pool.Populate(3));
  EXPECT_EQ(pool.Count(), 3u);
  // Populate sends its new elements through the push hook too.
  EXPECT_EQ(pushed, 3);
  EXPECT_EQ(pool.Pop(), 103);  // a stack: the last made comes out first
  auto two = pool.Pop(2);
  EXPECT_EQ(two, (std::vector<int>{102, 101}));
  EXPECT_EQ(pool.Pop(), 104);  // empty: a new one from the blueprint
  // Counts 103, 102, 101 and also 104, which was made on demand and never lay in the pool.
  EXPECT_EQ(popped, 4);
  EXPECT_TRUE(pool.Pop(0).empty());
}

TEST(SimplePoolTest, DestroyedElementsAreSkippedAndANewOneIsMade) {
  tl::Engine engine;
  engine.scenes().RegisterScene("Game", 1, nullptr);
  engine.scenes().LoadScene("Game");
  tl::GameObject* blueprint = tl::CreateGameObject("Coin");
  // Without a create function the pool copies the blueprint object itself.
  SimplePool<tl::Ref<tl::GameObject>> pool;
  pool.Blueprint = blueprint;
  ASSERT_TRUE(pool.Populate(2));
  EXPECT_EQ(pool.Count(), 2u);
  // Both idle copies die; a pop then makes a fresh copy of the blueprint.
  tl::Ref<tl::GameObject> a = pool.Pop(), b = pool.Pop();
  pool.Push(a);
  pool.Push(b);
  tl::Destroy(a.Get());
  tl::Destroy(b.Get());
  engine.Tick();
  tl::Ref<tl::GameObject> fresh = pool.Pop();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->name(), "Coin");
  pool.Push(fresh);
  // Passing true destroys the idle objects as well as dropping them, which is why fresh is null
  // after the tick.
  pool.Clear(true);
  engine.Tick();
  EXPECT_FALSE(fresh);
  EXPECT_EQ(pool.Count(), 0u);
}

TEST(SimplePoolTest, TheHelperMakesNamedPoolsOnFirstUse) {
  struct Token {
    int v = 0;
  };
  EXPECT_EQ(SimplePoolHelper::Pop<Token*>("never-used"), nullptr);  // no blueprint, no create function
  Token t{7};
  SimplePoolHelper::Push<Token*>(&t, "bag");
  // Pools are told apart by name as well as by element type, so the unnamed pool stays empty.
  EXPECT_EQ(SimplePoolHelper::GetPool<Token*>("bag").Count(), 1u);
  EXPECT_EQ(SimplePoolHelper::GetPool<Token*>().Count(), 0u);
  EXPECT_EQ(SimplePoolHelper::Pop<Token*>("bag"), &t);
}

TEST(InGameTimeManagerTest, CountsScaledGameTimeFromItsStartDate) {
  tl::Engine engine;
  // Frames run before the clock exists must not count towards its elapsed time.
  engine.TickFrames(30);
  auto start = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365));
  InGameTimeManager clock(start);
  engine.TickFrames(60);
  EXPECT_NEAR(clock.TimeElapsed().count(), 1.0, 1e-4);
  // The ratio form turns 1 s of game time into 60 s.
  EXPECT_NEAR(clock.TimeElapsedWithRatio().count(), 60.0, 1e-2);
  tl::Time::SetTimeScale(0);
  engine.TickFrames(60);
  EXPECT_NEAR(clock.TimeElapsed().count(), 1.0, 1e-4);
  // InGameTime adds the plain 1 s to the start date, not the 60 s of the ratio form.
  EXPECT_NEAR(std::chrono::duration<double>(clock.InGameTime() - start).count(), 1.0, 1e-3);
  clock.ResetTimer();
  EXPECT_NEAR(clock.TimeElapsed().count(), 0.0, 1e-6);
}

}  // namespace
