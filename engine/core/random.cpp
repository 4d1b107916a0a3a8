/*
 * Turns the output of one seeded generator into ranges, fractions and points in a circle. The
 * static Random functions forward to the source of the current engine, so a seed set while no
 * engine is current reaches only the fallback.
 */
#include "engine/core/random.hpp"

#include <cmath>

#include "engine/core/engine.hpp"

namespace tl {

int RandomSource::Range(int a, int b) {
  // Equal bounds return without drawing, so the sequence does not advance. Range(0, 3) gives 0 to
  // 2, Range(3, 0) gives 1 to 3.
  if (a == b) return a;
  if (a < b) return std::uniform_int_distribution<int>(a, b - 1)(gen_);
  return std::uniform_int_distribution<int>(b + 1, a)(gen_);
}

float RandomSource::Range(float a, float b) {
  if (a > b) std::swap(a, b);
  return a + (b - a) * Value();
}

float RandomSource::Value() {
  // 24 bits of randomness over [0, 2^24] so both ends can come out.
  return static_cast<float>(std::uniform_int_distribution<std::uint32_t>(0, 1u << 24)(gen_)) /
         static_cast<float>(1u << 24);
}

glm::vec2 RandomSource::InsideUnitCircle() {
  // The square root evens out the density, as area grows with the radius squared: a draw of 0.25
  // gives radius 0.5, which encloses a quarter of the area.
  float r = std::sqrt(Value());
  float angle = Value() * 6.28318530718f;
  return {r * std::cos(angle), r * std::sin(angle)};
}

RandomSource& Random::Source() {
  static RandomSource fallback;
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->random() : fallback;
}
void Random::InitState(std::uint32_t seed) { Source().Seed(seed); }
int Random::Range(int a, int b) { return Source().Range(a, b); }
float Random::Range(float a, float b) { return Source().Range(a, b); }
float Random::value() { return Source().Value(); }
glm::vec2 Random::insideUnitCircle() { return Source().InsideUnitCircle(); }

}  // namespace tl
