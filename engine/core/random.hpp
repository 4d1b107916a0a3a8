#pragma once
#include <cstdint>
#include <random>

#include <glm/vec2.hpp>

namespace tl {

/// The one seedable random source. Game code calls the static functions, which draw from the source
/// of the current engine (or a process-wide default when no engine runs).
class RandomSource {
 public:
  explicit RandomSource(std::uint32_t seed = 5489u) : gen_(seed) {}
  void Seed(std::uint32_t seed) { gen_.seed(seed); }
  /// [a, b) for a < b; a when a == b; for a > b a value in (b, a].
  int Range(int a, int b);
  /// Inclusive at both ends, in either order.
  float Range(float a, float b);
  /// [0, 1], both ends included.
  float Value();
  /// Uniform inside the unit circle.
  glm::vec2 InsideUnitCircle();
  std::mt19937& Generator() { return gen_; }

 private:
  std::mt19937 gen_;
};

struct Random {
  static void InitState(std::uint32_t seed);
  static int Range(int a, int b);
  static float Range(float a, float b);
  static float value();
  static glm::vec2 insideUnitCircle();
  static RandomSource& Source();
};

}  // namespace tl
