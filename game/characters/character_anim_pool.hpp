#pragma once
#include <vector>

namespace tl {
class RandomSource;
}

/// The pools of animation ids a presenter draws its poses from.
class CharacterAnimPool {
 public:
  /// The ids 1..n, n being the integer part of `count` (none for a count below 1).
  static std::vector<int> Pool(float count);
  /// The part of the result pool a run's score picks: up to 500 the first 4 ids; above 500 up to
  /// 2000 the 5 ids after the first 3; above 2000 the ids after the first 8 but the last.
  static std::vector<int> ResultBand(const std::vector<int>& pool, float score);
  /// One id of `pool` less `excluded`, drawn uniformly; 0 when no candidate is left.
  static int Draw(const std::vector<int>& pool, const std::vector<int>& excluded, tl::RandomSource& random);
};
