#pragma once
// The values a particle system is described with, and their document forms. Every reader refuses a
// bad value with a message that names where inside the field it sits ("/2/count: ..."), so a
// document's author finds it from the baker's line alone.
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/color.hpp"
#include "engine/core/random.hpp"

namespace tl {

/// A number picked per particle between two constants; equal ends make a constant.
/// Document: `2.5` or `[1, 4]`.
struct ParticleRange {
  float min = 0, max = 0;
  ParticleRange() = default;
  ParticleRange(float constant) : min(constant), max(constant) {}
  ParticleRange(float lo, float hi) : min(lo), max(hi) {}
  float Pick(RandomSource& random) const { return min == max ? min : random.Range(min, max); }
  friend bool operator==(const ParticleRange&, const ParticleRange&) = default;
};

/// A colour picked per particle between two colours (one random blend of both).
/// Document: `"#RRGGBB[AA]"` or `["#...", "#..."]`.
struct ParticleColorRange {
  Color min = Color::White(), max = Color::White();
  Color Pick(RandomSource& random) const;
};

/// A multiplier over a particle's normalised age (0 at birth, 1 at death): straight lines between
/// keys, flat before the first and after the last; no keys reads 1.
/// Document: `0.5` or `[[t, value], ...]` with t in 0..1, ascending.
struct ParticleCurve {
  std::vector<glm::vec2> keys;  // (t, value)
  float Evaluate(float t) const;
};

/// A colour over a particle's normalised age, multiplied with its start colour; no keys reads white.
/// Document: `[{"t": 0, "color": "#FFFFFF00"}, {"t": 0.2, "color": "#FFFFFF"}, ...]`, t ascending.
struct ParticleGradient {
  struct Key {
    float t = 0;
    Color color = Color::White();
  };
  std::vector<Key> keys;
  Color Evaluate(float t) const;
};

/// Particles emitted at once, `time` s into each loop of the system; repeated `cycles` times,
/// `interval` s apart, each time with `probability`.
/// Document: `{"time": 0, "count": [4, 8], "cycles": 1, "interval": 0.1, "probability": 1}`.
struct ParticleBurst {
  float time = 0;  // s
  int minCount = 0, maxCount = 0;
  int cycles = 1;
  float interval = 0.01f;  // s
  float probability = 1;   // 0..1
};

enum class ParticleShapeType {
  Point,   // the emitter's origin
  Circle,  // inside a circle of `radius`
  Box,     // inside a rectangle of `size`, centred on the origin
};

/// Where particles are born and which way they start moving (in the emitter's local frame).
/// Document: `{"type": "Box", "size": [20, 4], "angle": 0, "spread": 10}`.
struct ParticleShape {
  ParticleShapeType type = ParticleShapeType::Point;
  float radius = 1;             // world units, Circle
  glm::vec2 size{1.f, 1.f};     // world units, Box
  float angle = 90;             // degrees from local +x, counter-clockwise: the middle direction
  float spread = 0;             // degrees: directions fall within angle ± spread / 2
  /// A random point of the shape and a random direction (unit vector).
  void Pick(RandomSource& random, glm::vec2& position, glm::vec2& direction) const;
};

/// Reads and writes the document forms above. A reader returns "" when the value is good, else the
/// problem, prefixed by its path inside the value when it lies deeper ("/1/count: must be 0 or more").
std::string ReadParticleValue(const nlohmann::json& j, ParticleRange& v);
std::string ReadParticleValue(const nlohmann::json& j, ParticleColorRange& v);
std::string ReadParticleValue(const nlohmann::json& j, ParticleCurve& v);
std::string ReadParticleValue(const nlohmann::json& j, ParticleGradient& v);
std::string ReadParticleValue(const nlohmann::json& j, std::vector<ParticleBurst>& v);
std::string ReadParticleValue(const nlohmann::json& j, ParticleShape& v);
nlohmann::json WriteParticleValue(const ParticleRange& v);
nlohmann::json WriteParticleValue(const ParticleColorRange& v);
nlohmann::json WriteParticleValue(const ParticleCurve& v);
nlohmann::json WriteParticleValue(const ParticleGradient& v);
nlohmann::json WriteParticleValue(const std::vector<ParticleBurst>& v);
nlohmann::json WriteParticleValue(const ParticleShape& v);

}  // namespace tl
