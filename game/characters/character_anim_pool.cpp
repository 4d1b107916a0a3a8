/*
 * Builds pools of animation ids, cuts out the part a score selects and draws one id at random,
 * with short pools yielding fewer ids or none.
 */
#include "game/characters/character_anim_pool.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/random.hpp"

namespace {

std::vector<int> Slice(const std::vector<int>& pool, int skip, int take) {
  const int size = static_cast<int>(pool.size());
  // Both ends are held inside the pool: skipping 3 and taking 5 of 6 ids gives the last 3, and a
  // negative take gives an empty list.
  const int first = std::min(skip, size);
  const int last = std::clamp(first + take, first, size);
  return {pool.begin() + first, pool.begin() + last};
}

}  // namespace

std::vector<int> CharacterAnimPool::Pool(float count) {
  std::vector<int> ids;
  // An infinite count would keep the loop below from ending properly, so it counts as 0, as does
  // NaN.
  const float whole = std::isfinite(count) ? std::trunc(count) : 0.f;
  for (int id = 1; static_cast<float>(id) <= whole; ++id) ids.push_back(id);
  return ids;
}

std::vector<int> CharacterAnimPool::ResultBand(const std::vector<int>& pool, float score) {
  if (score <= 500.f) return Slice(pool, 0, 4);
  if (score <= 2000.f) return Slice(pool, 3, 5);
  // A pool of 12 takes 3 ids from position 8, which are 9, 10 and 11; a pool of 9 or fewer gives
  // none.
  return Slice(pool, 8, static_cast<int>(pool.size()) - 9);
}

int CharacterAnimPool::Draw(const std::vector<int>& pool, const std::vector<int>& excluded, tl::RandomSource& random) {
  std::vector<int> candidates;
  for (int id : pool) {
    if (std::find(excluded.begin(), excluded.end(), id) == excluded.end()) candidates.push_back(id);
  }
  // Pool starts its ids at 1, so 0 cannot be mistaken for one of them.
  if (candidates.empty()) return 0;
  return candidates[static_cast<std::size_t>(random.Range(0, static_cast<int>(candidates.size())))];
}
