#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <glm/vec2.hpp>

#include "engine/core/component.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// One stunt curve: keys (t, degrees) with t in [0, 1], read by straight lines between keys and held
/// flat before the first and after the last. An empty curve reads 0.
struct StuntCurve {
  std::vector<glm::vec2> keys;
  float Evaluate(float t) const;
  /// Reads `t` on a curve that repeats every (last key's t) units.
  float EvaluateLooped(float t) const;
};
/// A curve in a document: a list of [t, value] keys, in any order.
bool ReadCurve(const nlohmann::json& j, StuntCurve& curve, std::string& error);
nlohmann::json WriteCurve(const StuntCurve& curve);
void from_json(const nlohmann::json& j, StuntCurve& curve);
void to_json(nlohmann::json& j, const StuntCurve& curve);

/// The curves every stunt is posed from, each mapping the stunt clock to an angle in degrees.
class StuntCurves : public tl::Component {
 public:
  StuntCurve skateToLandZCurve, skateToLandYCurve, landToSeaXCurve;
  StuntCurve vortaRotYCurve, vortaRotZCurve;
  StuntCurve aerielRotXCurve, aerialRotYCurve, aerialRotZCurve;
  StuntCurve mediumJumpRotXCurve;
  StuntCurve t60RotXCurve, t60RotYCurve, t60RotZCurve;
  StuntCurve kickflipXCurve, kickflipZCurve;
  StuntCurve superManXCurve;
  StuntCurve rodeoXCurve, rodeoYCurve, rodeoZCurve;
  StuntCurve carveXCurve, carveYCurve, carveZCurve;
  StuntCurve bottomTurnXCurve, bottomTurnYCurve, bottomTurnZCurve;
  float multiplier = 0.f;
  float stuntTimeDelay = 0.f;

  static void Describe(tl::FieldSet<StuntCurves>& f);

  /// Advances this component's own clock at the take-off rate of `velocity` within [min, max] and
  /// returns it (wrapping at 1).
  float StuntDurationCalculation(float velocity, float minimum, float maximum);
};
