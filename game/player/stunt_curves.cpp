/*
 * Samples keyed curves, converts them to and from JSON, and advances a looping stunt clock.
 * Evaluate needs its keys sorted by t, which ReadCurve ensures, and EvaluateLooped wraps the time
 * before handing it to Evaluate. Describe registers the component's curves through CurveField, so
 * they share one parser and writer with from_json and to_json.
 */
#include "game/player/stunt_curves.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/player/stunt_table.hpp"

float StuntCurve::Evaluate(float t) const {
  if (keys.empty()) return 0.f;
  if (t <= keys.front().x) return keys.front().y;
  if (t >= keys.back().x) return keys.back().y;
  // Finds the first key strictly after t; the two end checks above guarantee a key on both sides.
  // With keys (0, 0), (0.5, 90), (1, 0), t = 0.75 lies between the last two and gives 90 - 90 *
  // 0.25 / 0.5 = 45.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const glm::vec2& k) { return v < k.x; });
  const glm::vec2& b = *next;
  const glm::vec2& a = *(next - 1);
  const float span = b.x - a.x;
  return span > 0.f ? a.y + (b.y - a.y) * (t - a.x) / span : b.y;
}

float StuntCurve::EvaluateLooped(float t) const {
  if (keys.empty()) return 0.f;
  const float period = keys.back().x;
  // Without a positive period there is nothing to repeat, and fmod by zero would give NaN.
  if (period <= 0.f) return keys.back().y;
  // fmod keeps the sign of t, so negatives are shifted up by one period: with period 1, -0.25
  // becomes 0.75. A t of exactly one period wraps to 0 and reads the curve's start.
  const float wrapped = std::fmod(t, period);
  return Evaluate(wrapped < 0.f ? wrapped + period : wrapped);
}

bool ReadCurve(const nlohmann::json& j, StuntCurve& out, std::string& error) {
  // Keys are collected in a local curve, so a malformed document leaves `out` untouched. An empty
  // list is accepted.
  StuntCurve curve;
  if (!j.is_array()) {
    error = "a curve is a list of [t, value] keys";
    return false;
  }
  for (const auto& k : j) {
    if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) {
      error = "a curve key is [t, value]";
      return false;
    }
    curve.keys.push_back({k[0].get<float>(), k[1].get<float>()});
  }
  // The stable sort keeps keys of equal t in document order. Between the ends such a pair makes a
  // step, and at that t the later one is read.
  std::stable_sort(curve.keys.begin(), curve.keys.end(), [](auto& a, auto& b) { return a.x < b.x; });
  out = std::move(curve);
  return true;
}

nlohmann::json WriteCurve(const StuntCurve& curve) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& k : curve.keys) out.push_back({k.x, k.y});
  return out;
}

void from_json(const nlohmann::json& j, StuntCurve& curve) {
  std::string error;
  // This conversion hook has no error return, so the message travels as a JSON exception.
  if (!ReadCurve(j, curve, error)) throw nlohmann::json::other_error::create(501, error, &j);
}

void to_json(nlohmann::json& j, const StuntCurve& curve) { j = WriteCurve(curve); }

namespace {
// The member pointer is captured by value, which lets one pair of lambdas serve any curve of the
// component.
void CurveField(tl::FieldSet<StuntCurves>& f, const char* name, StuntCurve StuntCurves::*member) {
  f.Custom(
      name, [member](StuntCurves& c, const tl::json& j, std::string& error) { return ReadCurve(j, c.*member, error); },
      [member](const StuntCurves& c) { return WriteCurve(c.*member); });
}
}  // namespace

void StuntCurves::Describe(tl::FieldSet<StuntCurves>& f) {
  CurveField(f, "skateToLandZCurve", &StuntCurves::skateToLandZCurve);
  CurveField(f, "skateToLandYCurve", &StuntCurves::skateToLandYCurve);
  CurveField(f, "landToSeaXCurve", &StuntCurves::landToSeaXCurve);
  CurveField(f, "vortaRotYCurve", &StuntCurves::vortaRotYCurve);
  CurveField(f, "vortaRotZCurve", &StuntCurves::vortaRotZCurve);
  CurveField(f, "aerielRotXCurve", &StuntCurves::aerielRotXCurve);
  CurveField(f, "aerialRotYCurve", &StuntCurves::aerialRotYCurve);
  CurveField(f, "aerialRotZCurve", &StuntCurves::aerialRotZCurve);
  CurveField(f, "mediumJumpRotXCurve", &StuntCurves::mediumJumpRotXCurve);
  CurveField(f, "t60RotXCurve", &StuntCurves::t60RotXCurve);
  CurveField(f, "t60RotYCurve", &StuntCurves::t60RotYCurve);
  CurveField(f, "t60RotZCurve", &StuntCurves::t60RotZCurve);
  CurveField(f, "kickflipXCurve", &StuntCurves::kickflipXCurve);
  CurveField(f, "kickflipZCurve", &StuntCurves::kickflipZCurve);
  CurveField(f, "superManXCurve", &StuntCurves::superManXCurve);
  CurveField(f, "rodeoXCurve", &StuntCurves::rodeoXCurve);
  CurveField(f, "rodeoYCurve", &StuntCurves::rodeoYCurve);
  CurveField(f, "rodeoZCurve", &StuntCurves::rodeoZCurve);
  CurveField(f, "carveXCurve", &StuntCurves::carveXCurve);
  CurveField(f, "carveYCurve", &StuntCurves::carveYCurve);
  CurveField(f, "carveZCurve", &StuntCurves::carveZCurve);
  CurveField(f, "bottomTurnXCurve", &StuntCurves::bottomTurnXCurve);
  CurveField(f, "bottomTurnYCurve", &StuntCurves::bottomTurnYCurve);
  CurveField(f, "bottomTurnZCurve", &StuntCurves::bottomTurnZCurve);
}
TL_REGISTER_COMPONENT(StuntCurves);

float StuntCurves::StuntDurationCalculation(float velocity, float minimum, float maximum) {
  multiplier = StuntClockRate(velocity, minimum, maximum);
  stuntTimeDelay += tl::Time::deltaTime() * multiplier;
  // The overshoot is dropped rather than carried over: 0.98 + 0.04 gives 0, not 0.02. Each call
  // advances the shared clock, so two calls in one frame move it twice.
  if (stuntTimeDelay >= 1.f) stuntTimeDelay = 0.f;
  return stuntTimeDelay;
}
