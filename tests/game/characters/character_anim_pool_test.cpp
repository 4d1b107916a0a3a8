/*
 * Checks how animation ids are listed, narrowed by score and drawn at random. A pool holds the ids
 * from 1 up to a count, ResultBand keeps the part of it that fits a score, and Draw picks one id
 * that is not excluded, or 0 when none is left. The random sources have fixed seeds, so a run can
 * be repeated exactly.
 */
#include "game/characters/character_anim_pool.hpp"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/random.hpp"

namespace {

using Ids = std::vector<int>;

std::set<int> DrawMany(const Ids& pool, const Ids& excluded, std::uint32_t seed) {
  tl::RandomSource random(seed);
  std::set<int> seen;
  // The pools drawn from here have at most five ids, so 400 draws make a missed candidate very
  // unlikely.
  for (int i = 0; i < 400; ++i) seen.insert(CharacterAnimPool::Draw(pool, excluded, random));
  return seen;
}

TEST(CharacterAnimPool, PoolsHoldTheIdsUpToTheWholeCount) {
  EXPECT_EQ(CharacterAnimPool::Pool(4.f), (Ids{1, 2, 3, 4}));
  // The fraction is dropped, not rounded: 3.9 gives three ids, and a count below 1 gives none.
  EXPECT_EQ(CharacterAnimPool::Pool(3.9f), (Ids{1, 2, 3}));
  EXPECT_TRUE(CharacterAnimPool::Pool(0.5f).empty());
  EXPECT_TRUE(CharacterAnimPool::Pool(-2.f).empty());
}

TEST(CharacterAnimPool, ResultBandsFollowTheScore) {
  const Ids twelve = CharacterAnimPool::Pool(12.f);
  const struct {
    float score;
    Ids pool;
    Ids band;
  } cases[] = {
      {0.f, twelve, {1, 2, 3, 4}},
      {500.f, twelve, {1, 2, 3, 4}},
      {500.5f, twelve, {4, 5, 6, 7, 8}},
      {2000.f, twelve, {4, 5, 6, 7, 8}},
      {2001.f, twelve, {9, 10, 11}},  // the highest id is never drawn
      {2001.f, CharacterAnimPool::Pool(10.f), {9}},
      {2001.f, CharacterAnimPool::Pool(9.f), {}},
      {3000.f, CharacterAnimPool::Pool(5.f), {}},
      {100.f, CharacterAnimPool::Pool(2.f), {1, 2}},
      {800.f, CharacterAnimPool::Pool(6.f), {4, 5, 6}},
  };
  // The limits belong to the lower band: 500 gives ids 1 to 4 and 500.5 gives 4 to 8. A short pool
  // cuts the band, so six ids at 800 leave 4, 5 and 6.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "score " << c.score << ", pool of " << c.pool.size());
    EXPECT_EQ(CharacterAnimPool::ResultBand(c.pool, c.score), c.band);
  }
}

TEST(CharacterAnimPool, DrawsEveryCandidateButTheExcludedOnes) {
  const struct {
    Ids pool;
    Ids excluded;
    std::set<int> drawn;
  } cases[] = {
      {{1, 2, 3, 4}, {}, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, {2, 4, 9}, {1, 3}},
      {{1, 2, 3}, {1, 2, 3}, {0}},  // nothing left: id 0
      {{}, {}, {0}},
      {{4, 5, 6, 7, 8}, {4}, {5, 6, 7, 8}},
  };
  // Excluding an id that is not in the pool, such as 9 here, has no effect.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pool of " << c.pool.size() << ", " << c.excluded.size() << " excluded");
    EXPECT_EQ(DrawMany(c.pool, c.excluded, 17u), c.drawn);
  }
}

TEST(CharacterAnimPool, TheSameSeedDrawsTheSameIds) {
  tl::RandomSource a(99u), b(99u);
  const Ids pool = CharacterAnimPool::Pool(12.f);
  // The two sources advance in step, one draw each per round.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(CharacterAnimPool::Draw(pool, {3}, a), CharacterAnimPool::Draw(pool, {3}, b));
}

}  // namespace
