#pragma once
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace tl {
class Transform;
}

/// Child search, integer clamps and the difficulty-by-play-time lookups that bosses, the level data
/// and the part spawner scale with.
struct TransformExtensions {
  /// The first descendant named exactly `name`: each child in order, then that child's own subtree.
  static tl::Transform* FindRecursive(const tl::Transform* transform, std::string_view name);
  /// The first descendant for which `predicate` holds, in the same order.
  static tl::Transform* FindRecursive(const tl::Transform* transform,
                                      const std::function<bool(const tl::Transform*)>& predicate);

  /// `value` clamped to [minValue, maxValue]; minValue wins when the bounds cross.
  static int ClampMinMaxInt(int value, int minValue, int maxValue);
  /// 0 for values ≤ 0, 1 above.
  static int Clamp01(int value);
  /// True when x lies between min and max, both included, whichever of them is larger.
  static bool inRange(int x, int min, int max);

  /// "{k1=v1,k2=v2}" in the map's own order.
  template <class Map>
  static std::string MyToString(const Map& dictionary) {
    std::ostringstream out;
    out << '{';
    bool first = true;
    for (const auto& [key, value] : dictionary) {
      if (!first) out << ',';
      first = false;
      out << key << '=' << value;
    }
    out << '}';
    return out.str();
  }

  /// A difficulty index in 0..nLength that grows by one every `timeForQuadInMins` minutes of
  /// `totalTimePlayed` (s), never below minRange × nLength when minRange > 0. A step length that makes
  /// nLength × timeForQuadInMins zero or not finite counts as no play time.
  static int GetDifcultValOfIndex(int nLength, float totalTimePlayed, float timeForQuadInMins, float minRange);
  /// The low and high end (x, y) of the last `limitItems` indices up to the difficulty index; at the
  /// start of a run (index 0) the first `limitItems` indices.
  static glm::vec2 GetDifcultValFrmMinMaxRange(int nLength, float totalTimePlayed, float timeForQuadInMins,
                                               float minRange, int limitItems);
};
