/*
 * Searches transform trees and turns play time into difficulty indices, without keeping state. The
 * name search wraps its test in a predicate and uses the general search, and the range lookup
 * builds on the index lookup.
 */
#include "game/frame/transform_extensions.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/transform.hpp"

tl::Transform* TransformExtensions::FindRecursive(const tl::Transform* transform, std::string_view name) {
  return FindRecursive(transform, [name](const tl::Transform* t) { return t->gameObject()->name() == name; });
}

tl::Transform* TransformExtensions::FindRecursive(const tl::Transform* transform,
                                                  const std::function<bool(const tl::Transform*)>& predicate) {
  // The starting transform is never tested itself, only what lies below it.
  if (!transform) return nullptr;
  for (tl::Transform* child : transform->children()) {
    if (predicate(child)) return child;
    if (tl::Transform* found = FindRecursive(child, predicate)) return found;
  }
  return nullptr;
}

int TransformExtensions::ClampMinMaxInt(int value, int minValue, int maxValue) {
  // The upper bound goes first so that the lower one has the last word: 5 with bounds 8 and 3
  // becomes 3, then 8.
  const int v = std::min(value, maxValue);
  return v < minValue ? minValue : v;
}

int TransformExtensions::Clamp01(int value) { return value > 0 ? 1 : 0; }

bool TransformExtensions::inRange(int x, int min, int max) {
  return x >= std::min(min, max) && x <= std::max(min, max);
}

int TransformExtensions::GetDifcultValOfIndex(int nLength, float totalTimePlayed, float timeForQuadInMins,
                                              float minRange) {
  const float steps = static_cast<float>(nLength) * timeForQuadInMins;
  float a = 0.f;
  // For 10 steps of 2 minutes and 300 s played, a is 5 / 20 = 0.25, which scales to 2.5 and
  // truncates to index 2.
  if (steps != 0.f && std::isfinite(steps)) a = (totalTimePlayed / 60.f) / steps;
  if (std::isnan(a)) a = 0.f;
  if (minRange > 0.f) a = std::max(a, minRange);
  a *= static_cast<float>(nLength);
  // Truncate toward zero without overflowing the integer.
  if (a >= static_cast<float>(nLength)) return nLength;
  // Converting a float outside the int range is undefined, so large negative results stop here.
  if (a <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(a);
}

glm::vec2 TransformExtensions::GetDifcultValFrmMinMaxRange(int nLength, float totalTimePlayed, float timeForQuadInMins,
                                                           float minRange, int limitItems) {
  const int b = GetDifcultValOfIndex(nLength, totalTimePlayed, timeForQuadInMins, minRange);
  if (limitItems < 1) return {0.f, static_cast<float>(b)};
  // Widened because b can be INT_MIN, where an int subtraction would overflow. With b = 7 and
  // limitItems = 3 the result is (4, 7); with b = 2 it is (0, 2).
  const long long low = static_cast<long long>(b) - limitItems;
  const float x = low > 0 ? static_cast<float>(low) : 0.f;
  float y = static_cast<float>(b);
  if (b == 0) y = nLength >= 1 ? static_cast<float>(std::min(nLength, limitItems)) : 0.f;
  return {x, y};
}
