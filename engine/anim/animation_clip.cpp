/*
 * Turns one JSON object into an AnimationEvent, stopping at the first field that does not fit and
 * reporting why through `error`.
 */
#include "engine/anim/animation_clip.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

namespace tl {

bool AnimationEventFromJson(const nlohmann::json& in, AnimationEvent& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!in.is_object()) return fail("an event is not an object");
  auto name = in.find("function");
  if (name == in.end() || !name->is_string() || name->get<std::string>().empty()) {
    return fail("an event has no \"function\" name");
  }
  // Clears what an earlier call left in `out`. A bad name returns before this line and leaves
  // `out` untouched; a later failure leaves it partly filled.
  out = {};
  out.functionName = name->get<std::string>();
  auto seconds = in.find("time");
  auto fraction = in.find("normalizedTime");
  // The fraction wins when both keys are present, and "time" is then not even type-checked.
  if (fraction != in.end()) {
    if (!fraction->is_number()) return fail("event " + out.functionName + ": \"normalizedTime\" is not a number");
    out.time = fraction->get<float>();
    out.normalized = true;
  } else if (seconds != in.end()) {
    if (!seconds->is_number()) return fail("event " + out.functionName + ": \"time\" is not a number");
    out.time = seconds->get<float>();
  } else {
    return fail("event " + out.functionName + " has neither \"time\" nor \"normalizedTime\"");
  }
  // There is no upper bound here: a fraction of 1.5 is accepted, and AnimatorState::Advance clamps
  // it to 1.
  if (!std::isfinite(out.time) || out.time < 0.f) return fail("event " + out.functionName + ": negative time");
  if (auto s = in.find("string"); s != in.end()) {
    if (!s->is_string()) return fail("event " + out.functionName + ": \"string\" is not a string");
    out.stringParameter = s->get<std::string>();
  }
  if (auto i = in.find("int"); i != in.end()) {
    if (!i->is_number_integer()) return fail("event " + out.functionName + ": \"int\" is not an integer");
    out.intParameter = i->get<int>();
  }
  return true;
}

}  // namespace tl
