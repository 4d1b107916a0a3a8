/*
 * Turns JSON into the values that describe a particle system, checks them, writes them back, and
 * samples them while particles run. A reader fills a local and assigns it to the caller's value as
 * its last act, so a refused document leaves the old value whole. Problems travel upwards as
 * strings, an empty one meaning success, and each level puts its own path in front. The samplers
 * do no checks of their own: curves and gradients set from code must keep the same ascending key
 * order the readers enforce.
 */
#include "engine/render/particle_values.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tl {
namespace {

using json = nlohmann::json;

// These limits bind documents only, since the readers alone test them; keys and bursts set from
// code are not counted.
constexpr int kMaxKeys = 16;          // keys of a curve or gradient
constexpr int kMaxBursts = 32;
constexpr int kMaxBurstCount = 10000;  // particles of one burst
constexpr int kMaxBurstCycles = 1000;

// A problem found deeper inside already starts with its own path, which goes on after this one.
std::string At(const std::string& path, const std::string& problem) {
  // "/1: expected a number" under "/count" becomes "/count/1: expected a number", while a plain
  // "missing" becomes "/count: missing". A message that is not a path must therefore not begin
  // with a slash.
  return !problem.empty() && problem[0] == '/' ? path + problem : path + ": " + problem;
}

bool Finite(float v) { return std::isfinite(v); }

// `out` is already overwritten when the finite check fails, so callers pass a local or a field of
// one. That check matters after the narrowing to float: 1e39 is a valid JSON number but too large
// for a float.
std::string ReadNumber(const json& j, float& out) {
  if (!j.is_number()) return "expected a number";
  out = j.get<float>();
  if (!Finite(out)) return "expected a finite number";
  return {};
}

std::string ReadColor(const json& j, Color& out) {
  if (j.is_string()) {
    auto parsed = Color::FromHex(j.get<std::string>());
    if (!parsed) return "not a colour: \"" + j.get<std::string>() + "\"";
    out = *parsed;
    return {};
  }
  // Three components leave alpha at 1, from the initial array.
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return "expected a colour";
      c[i] = j[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return {};
  }
  return "expected a colour (\"#RRGGBB[AA]\")";
}

// Keys must lie in 0..1 and ascend, so evaluation can walk them in order.
std::string CheckKeyTime(float t, float previous, std::size_t index) {
  // The returned problem already carries the key's index, so callers pass it on without adding
  // `here`. Equal times pass, which lets two keys at one t make a sudden step.
  if (t < 0 || t > 1) return At("/" + std::to_string(index), "t must lie in 0..1");
  if (t < previous) return At("/" + std::to_string(index), "keys must ascend in t");
  return {};
}

}  // namespace

Color ParticleColorRange::Pick(RandomSource& random) const {
  // One random number blends all the channels together, so a pick lies on the straight line
  // between the two colours. Equal ends draw no number and leave the random sequence where it was.
  return min == max ? min : Color::Lerp(min, max, random.Value());
}

// Finds the first key at or after t and blends from the one before it. With keys (0, 1) and (0.5,
// 3), t = 0.25 is halfway along and gives 2. Where two keys share a time, that exact t gives the
// first one's value and anything just past it starts from the second.
float ParticleCurve::Evaluate(float t) const {
  if (keys.empty()) return 1;
  if (t <= keys.front().x) return keys.front().y;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].x) {
      const glm::vec2 a = keys[i - 1], b = keys[i];
      const float span = b.x - a.x;
      return span <= 0 ? b.y : a.y + (b.y - a.y) * (t - a.x) / span;
    }
  }
  return keys.back().y;
}

// Walks the keys as the curve does, blending colours instead of numbers, so keys at the same t
// switch colour at once.
Color ParticleGradient::Evaluate(float t) const {
  if (keys.empty()) return Color::White();
  if (t <= keys.front().t) return keys.front().color;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].t) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      const float span = b.t - a.t;
      return span <= 0 ? b.color : Color::Lerp(a.color, b.color, (t - a.t) / span);
    }
  }
  return keys.back().color;
}

// Position is drawn before direction, and a Point or a zero spread draws nothing for its part.
// Changing that order or adding a draw changes what a given seed produces.
void ParticleShape::Pick(RandomSource& random, glm::vec2& position, glm::vec2& direction) const {
  switch (type) {
    case ParticleShapeType::Point: position = {0.f, 0.f}; break;
    case ParticleShapeType::Circle: position = random.InsideUnitCircle() * radius; break;
    case ParticleShapeType::Box:
      // A size of (20, 4) gives x in -10..10 and y in -2..2. The braces guarantee that x is drawn
      // before y.
      position = {random.Range(-0.5f, 0.5f) * size.x, random.Range(-0.5f, 0.5f) * size.y};
      break;
  }
  // Angle 90 with spread 30 picks between 75 and 105 degrees; with no spread, angle 90 points
  // straight up, along local +y.
  const float half = spread * 0.5f;
  const float degrees = half > 0 ? angle + random.Range(-half, half) : angle;
  const float radians = degrees * std::numbers::pi_v<float> / 180.f;
  direction = {std::cos(radians), std::sin(radians)};
}

std::string ReadParticleValue(const json& j, ParticleRange& v) {
  if (j.is_number()) {
    float c = 0;
    if (auto e = ReadNumber(j, c); !e.empty()) return e;
    v = ParticleRange(c);
    return {};
  }
  if (!j.is_array() || j.size() != 2) return "expected a number or [min, max]";
  float lo = 0, hi = 0;
  if (auto e = ReadNumber(j[0], lo); !e.empty()) return At("/0", e);
  if (auto e = ReadNumber(j[1], hi); !e.empty()) return At("/1", e);
  // Equal ends are accepted and mean a constant, so [2, 2] is later written back as 2.
  if (lo > hi) return "min is above max";
  v = ParticleRange(lo, hi);
  return {};
}

json WriteParticleValue(const ParticleRange& v) {
  return v.min == v.max ? json(v.min) : json::array({v.min, v.max});
}

std::string ReadParticleValue(const json& j, ParticleColorRange& v) {
  // The length tells the forms apart: two elements are a pair of colours, while one colour given
  // as numbers has three or four.
  if (j.is_array() && j.size() == 2) {
    Color a, b;
    if (auto e = ReadColor(j[0], a); !e.empty()) return At("/0", e);
    if (auto e = ReadColor(j[1], b); !e.empty()) return At("/1", e);
    v = {a, b};
    return {};
  }
  Color c;
  // ReadColor's message names only the single form, so the pair is added to it here.
  if (auto e = ReadColor(j, c); !e.empty()) return e + " or [colour, colour]";
  v = {c, c};
  return {};
}

json WriteParticleValue(const ParticleColorRange& v) {
  return v.min == v.max ? json(v.min.ToHex()) : json::array({v.min.ToHex(), v.max.ToHex()});
}

std::string ReadParticleValue(const json& j, ParticleCurve& v) {
  if (j.is_number()) {
    float c = 0;
    if (auto e = ReadNumber(j, c); !e.empty()) return e;
    // A lone key is flat on both sides, so a plain number holds for the whole life. It is written
    // back in the list form, [[0, c]].
    v.keys = {{0.f, c}};
    return {};
  }
  if (!j.is_array()) return "expected a number or [[t, value], ...]";
  if (j.size() > kMaxKeys) return "at most " + std::to_string(kMaxKeys) + " keys";
  ParticleCurve curve;
  // Starting at 0 lets the first key sit anywhere in 0..1. An empty list passes too and evaluates
  // to 1.
  float previous = 0;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const std::string here = "/" + std::to_string(i);
    if (!j[i].is_array() || j[i].size() != 2) return At(here, "a key is [t, value]");
    glm::vec2 key;
    if (auto e = ReadNumber(j[i][0], key.x); !e.empty()) return At(here + "/0", e);
    if (auto e = ReadNumber(j[i][1], key.y); !e.empty()) return At(here + "/1", e);
    if (auto e = CheckKeyTime(key.x, previous, i); !e.empty()) return e;
    previous = key.x;
    curve.keys.push_back(key);
  }
  v = std::move(curve);
  return {};
}

json WriteParticleValue(const ParticleCurve& v) {
  // Starting from an array rather than a null value makes a curve without keys write [], which the
  // reader accepts.
  json out = json::array();
  for (const glm::vec2& k : v.keys) out.push_back(json::array({k.x, k.y}));
  return out;
}

std::string ReadParticleValue(const json& j, ParticleGradient& v) {
  if (!j.is_array()) return "expected [{\"t\": 0, \"color\": \"#RRGGBBAA\"}, ...]";
  if (j.size() > kMaxKeys) return "at most " + std::to_string(kMaxKeys) + " keys";
  ParticleGradient gradient;
  float previous = 0;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const std::string here = "/" + std::to_string(i);
    // Both members must be known to exist before they are indexed below, because `[]` on a const
    // JSON object does not allow a missing key.
    if (!j[i].is_object() || !j[i].contains("t") || !j[i].contains("color")) {
      return At(here, "a key is {\"t\": 0..1, \"color\": ...}");
    }
    ParticleGradient::Key key;
    if (auto e = ReadNumber(j[i]["t"], key.t); !e.empty()) return At(here + "/t", e);
    if (auto e = ReadColor(j[i]["color"], key.color); !e.empty()) return At(here + "/color", e);
    if (auto e = CheckKeyTime(key.t, previous, i); !e.empty()) return e;
    previous = key.t;
    gradient.keys.push_back(key);
  }
  v = std::move(gradient);
  return {};
}

json WriteParticleValue(const ParticleGradient& v) {
  json out = json::array();
  for (const auto& k : v.keys) out.push_back({{"t", k.t}, {"color", k.color.ToHex()}});
  return out;
}

std::string ReadParticleValue(const json& j, std::vector<ParticleBurst>& v) {
  if (!j.is_array()) return "expected a list of bursts";
  if (j.size() > kMaxBursts) return "at most " + std::to_string(kMaxBursts) + " bursts";
  std::vector<ParticleBurst> bursts;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const std::string here = "/" + std::to_string(i);
    const json& b = j[i];
    if (!b.is_object()) return At(here, "a burst is {\"time\", \"count\", ...}");
    // Refusing unknown names catches a misspelt field, which would otherwise leave its default in
    // force without a word.
    for (auto it = b.begin(); it != b.end(); ++it) {
      static const char* known[] = {"time", "count", "cycles", "interval", "probability"};
      if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; })) {
        return At(here + "/" + it.key(), "unknown field of a burst");
      }
    }
    // Fields absent from the document keep the defaults of ParticleBurst; only `count` is
    // required.
    ParticleBurst burst;
    if (b.contains("time")) {
      if (auto e = ReadNumber(b["time"], burst.time); !e.empty()) return At(here + "/time", e);
      if (burst.time < 0) return At(here + "/time", "must be 0 or more");
    }
    if (!b.contains("count")) return At(here + "/count", "missing");
    ParticleRange count;
    if (auto e = ReadParticleValue(b["count"], count); !e.empty()) return At(here + "/count", e);
    // The range reader has already ensured min <= max, so testing the lower end against 0 and the
    // upper against the limit covers both. [4, 8] passes and 2.5 does not. Whole numbers this
    // small are exact in a float, so the casts below lose nothing.
    if (count.min < 0 || count.max > kMaxBurstCount || count.min != std::floor(count.min) ||
        count.max != std::floor(count.max)) {
      return At(here + "/count", "must be whole numbers in 0.." + std::to_string(kMaxBurstCount));
    }
    burst.minCount = static_cast<int>(count.min);
    burst.maxCount = static_cast<int>(count.max);
    if (b.contains("cycles")) {
      // The type test comes first so that only integers are converted; 2.0 is refused because JSON
      // holds it as a floating-point number.
      if (!b["cycles"].is_number_integer() || b["cycles"].get<int>() < 1 || b["cycles"].get<int>() > kMaxBurstCycles) {
        return At(here + "/cycles", "must be a whole number in 1.." + std::to_string(kMaxBurstCycles));
      }
      burst.cycles = b["cycles"].get<int>();
    }
    if (b.contains("interval")) {
      if (auto e = ReadNumber(b["interval"], burst.interval); !e.empty()) return At(here + "/interval", e);
      // Must be above 0 even for a burst of one cycle, where there is no second one to space out.
      if (burst.interval <= 0) return At(here + "/interval", "must be above 0");
    }
    if (b.contains("probability")) {
      if (auto e = ReadNumber(b["probability"], burst.probability); !e.empty()) return At(here + "/probability", e);
      if (burst.probability < 0 || burst.probability > 1) return At(here + "/probability", "must lie in 0..1");
    }
    bursts.push_back(burst);
  }
  v = std::move(bursts);
  return {};
}

json WriteParticleValue(const std::vector<ParticleBurst>& v) {
  json out = json::array();
  for (const ParticleBurst& b : v) {
    // Defaults are written out as well, and equal counts shrink to a single number, a form the
    // reader takes back.
    out.push_back({{"time", b.time},
                   {"count", b.minCount == b.maxCount ? json(b.minCount) : json::array({b.minCount, b.maxCount})},
                   {"cycles", b.cycles},
                   {"interval", b.interval},
                   {"probability", b.probability}});
  }
  return out;
}

std::string ReadParticleValue(const json& j, ParticleShape& v) {
  if (!j.is_object()) return "expected {\"type\": \"Point\" | \"Circle\" | \"Box\", ...}";
  // Begins from the default shape, not from what `v` holds: {"type": "Circle"} gives radius 1
  // whatever radius was there before.
  ParticleShape shape;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string here = "/" + it.key();
    const json& value = it.value();
    if (it.key() == "type") {
      const std::string name = value.is_string() ? value.get<std::string>() : "";
      if (name == "Point") {
        shape.type = ParticleShapeType::Point;
      } else if (name == "Circle") {
        shape.type = ParticleShapeType::Circle;
      } else if (name == "Box") {
        shape.type = ParticleShapeType::Box;
      } else {
        return At(here, "must be \"Point\", \"Circle\" or \"Box\"");
      }
    } else if (it.key() == "radius" || it.key() == "angle" || it.key() == "spread") {
      float number = 0;
      if (auto e = ReadNumber(value, number); !e.empty()) return At(here, e);
      // Only the angle may be negative: -90 aims straight down.
      if (it.key() != "angle" && number < 0) return At(here, "must be 0 or more");
      (it.key() == "radius" ? shape.radius : it.key() == "angle" ? shape.angle : shape.spread) = number;
    } else if (it.key() == "size") {
      if (!value.is_array() || value.size() != 2) return At(here, "expected [width, height]");
      if (auto e = ReadNumber(value[0], shape.size.x); !e.empty()) return At(here + "/0", e);
      if (auto e = ReadNumber(value[1], shape.size.y); !e.empty()) return At(here + "/1", e);
      if (shape.size.x < 0 || shape.size.y < 0) return At(here, "must be 0 or more");
    } else {
      return At(here, "unknown field of a shape");
    }
  }
  v = shape;
  return {};
}

json WriteParticleValue(const ParticleShape& v) {
  // Indexed by the enum's value, so the names must stay in the order of ParticleShapeType, and a
  // new type needs an entry here and a branch in the reader.
  static const char* names[] = {"Point", "Circle", "Box"};
  // Radius and size are written whatever the type is; the reader accepts them for any type, so
  // they survive a round trip.
  return {{"type", names[static_cast<int>(v.type)]},
          {"radius", v.radius},
          {"size", json::array({v.size.x, v.size.y})},
          {"angle", v.angle},
          {"spread", v.spread}};
}

}  // namespace tl
