/*
 * Builds an AnimatorController from JSON text and provides the name and hash lookups that the
 * parser and AnimatorState share. FromJson parses the parameters first, then each layer, with its
 * states ahead of its transitions, because conditions and transitions are stored as indexes into
 * lists that must already be filled. The parse helpers return an empty optional on success and a
 * Failure otherwise, and the first Failure ends the load. What passes can be indexed at run time
 * without looking names up again.
 */
#include "engine/anim/animator_controller.hpp"

#include <nlohmann/json.hpp>

namespace tl {

namespace {

using nlohmann::json;
using Error = AnimatorControllerError;

constexpr std::string_view kAnyStateName = "Any State";

// The error code and text that FromJson copies into its Load.
struct Failure {
  Error error;
  std::string message;
};

// Copies an optional field into `out`. A missing key returns false and leaves `ok` alone; a wrong
// type returns false and clears `ok`. Once cleared, `ok` makes later reads fail too, so a caller
// can read several fields and test it once. Required fields test the return value, optional ones
// test `ok`.
template <class T>
bool Read(const json& obj, const char* key, T& out, bool& ok) {
  auto it = obj.find(key);
  if (it == obj.end()) return false;
  // bool has to be tested before the integral branch, because std::is_integral is true for bool as
  // well.
  if constexpr (std::is_same_v<T, bool>) {
    ok = ok && it->is_boolean();
  } else if constexpr (std::is_same_v<T, std::string>) {
    ok = ok && it->is_string();
  } else if constexpr (std::is_integral_v<T>) {
    // A number written as 1.0 is refused for an integer field, while a float field takes both 1
    // and 1.0.
    ok = ok && it->is_number_integer();
  } else {
    ok = ok && it->is_number();
  }
  if (!ok) return false;
  out = it->get<T>();
  return true;
}

// The match is exact and lower case, so "Float" is an unknown type; condition modes are spelled
// with capitals instead.
std::optional<AnimatorParameterType> ParseType(const std::string& s) {
  if (s == "float") return AnimatorParameterType::Float;
  if (s == "int") return AnimatorParameterType::Int;
  if (s == "bool") return AnimatorParameterType::Bool;
  if (s == "trigger") return AnimatorParameterType::Trigger;
  return std::nullopt;
}

std::optional<AnimatorConditionMode> ParseMode(const std::string& s) {
  if (s == "If") return AnimatorConditionMode::If;
  if (s == "IfNot") return AnimatorConditionMode::IfNot;
  if (s == "Greater") return AnimatorConditionMode::Greater;
  if (s == "Less") return AnimatorConditionMode::Less;
  if (s == "Equals") return AnimatorConditionMode::Equals;
  if (s == "NotEqual") return AnimatorConditionMode::NotEqual;
  return std::nullopt;
}

// Float parameters are refused for Equals and NotEqual, which AnimatorState::ConditionsHold
// compares as integers.
bool ModeFits(AnimatorConditionMode mode, AnimatorParameterType type) {
  switch (mode) {
    case AnimatorConditionMode::If:
    case AnimatorConditionMode::IfNot:
      return type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    case AnimatorConditionMode::Greater:
    case AnimatorConditionMode::Less:
      return type == AnimatorParameterType::Int || type == AnimatorParameterType::Float;
    case AnimatorConditionMode::Equals:
    case AnimatorConditionMode::NotEqual:
      return type == AnimatorParameterType::Int;
  }
  return false;
}

// Appends parameters in document order. That position is the index conditions store, and
// AnimatorState keeps its values in the same order.
std::optional<Failure> ParseParameters(const json& doc, AnimatorController& c) {
  auto list = doc.find("parameters");
  if (list == doc.end()) return std::nullopt;
  if (!list->is_array()) return Failure{Error::BadParameter, "\"parameters\" is not a list"};
  for (const json& p : *list) {
    if (!p.is_object()) return Failure{Error::BadParameter, "a parameter is not an object"};
    AnimatorParameter param;
    bool ok = true;
    std::string type;
    if (!Read(p, "name", param.name, ok) || param.name.empty()) return Failure{Error::BadParameter, "a parameter has no name"};
    if (!Read(p, "type", type, ok)) return Failure{Error::BadParameter, "parameter " + param.name + " has no type"};
    auto parsed = ParseType(type);
    if (!parsed) return Failure{Error::BadParameter, "parameter " + param.name + ": unknown type " + type};
    param.type = *parsed;
    param.hash = AnimatorStringToHash(param.name);
    // The comparison is by hash, so two different names with the same hash are refused too; at run
    // time an id could not tell them apart.
    if (c.FindParameter(param.hash) >= 0) return Failure{Error::BadParameter, "parameter " + param.name + " is listed twice"};
    // Without a default, the parameter keeps the zero or false of its type.
    if (p.contains("default")) {
      switch (param.type) {
        case AnimatorParameterType::Float: Read(p, "default", param.defaultFloat, ok); break;
        case AnimatorParameterType::Int: Read(p, "default", param.defaultInt, ok); break;
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger: Read(p, "default", param.defaultBool, ok); break;
      }
      if (!ok) return Failure{Error::BadParameter, "parameter " + param.name + ": the default does not fit its type"};
    }
    c.parameters.push_back(std::move(param));
  }
  return std::nullopt;
}

// Resolves the names in a transition to indexes. All states of `layer` and all parameters of `c`
// must be in place before the call; `layer` gains the transition only if everything in it is
// valid.
std::optional<Failure> ParseTransition(const json& t, const AnimatorController& c, AnimatorLayer& layer) {
  if (!t.is_object()) return Failure{Error::BadTransition, "a transition is not an object"};
  AnimatorTransition tr;
  bool ok = true;
  std::string from, to;
  if (!Read(t, "from", from, ok) || !Read(t, "to", to, ok)) {
    return Failure{Error::BadTransition, "layer " + layer.name + ": a transition needs \"from\" and \"to\""};
  }
  const std::string label = "transition " + from + " -> " + to;
  // The reserved name is tested before the states, so a state that is itself called "Any State"
  // can be a target but not a source.
  tr.from = from == kAnyStateName ? AnimatorTransition::kAnyState : layer.FindState(from);
  tr.to = layer.FindState(to);
  // kAnyState and "not found" are both -1, so the source is judged by its name as well as its
  // index.
  if ((tr.from < 0 && from != kAnyStateName) || tr.to < 0) {
    return Failure{Error::BadTransition, label + ": unknown state"};
  }
  // These fields are optional: a missing one keeps the default from AnimatorTransition, and a
  // single check of `ok` afterwards covers all five.
  Read(t, "hasExitTime", tr.hasExitTime, ok);
  Read(t, "exitTime", tr.exitTime, ok);
  Read(t, "duration", tr.duration, ok);
  Read(t, "fixedDuration", tr.fixedDuration, ok);
  Read(t, "canTransitionToSelf", tr.canTransitionToSelf, ok);
  if (!ok) return Failure{Error::BadTransition, label + ": a field has the wrong type"};
  if (tr.duration < 0.f || tr.exitTime < 0.f) return Failure{Error::BadTransition, label + ": negative time"};
  if (auto conds = t.find("conditions"); conds != t.end()) {
    if (!conds->is_array()) return Failure{Error::BadTransition, label + ": \"conditions\" is not a list"};
    for (const json& cj : *conds) {
      if (!cj.is_object()) return Failure{Error::BadTransition, label + ": a condition is not an object"};
      std::string param, mode;
      if (!Read(cj, "parameter", param, ok) || !Read(cj, "mode", mode, ok)) {
        return Failure{Error::BadTransition, label + ": a condition needs \"parameter\" and \"mode\""};
      }
      AnimatorCondition cond;
      cond.parameter = c.FindParameter(AnimatorStringToHash(param));
      auto parsedMode = ParseMode(mode);
      if (cond.parameter < 0 || !parsedMode) {
        return Failure{Error::BadTransition, label + ": unknown parameter or mode in " + param + " " + mode};
      }
      cond.mode = *parsedMode;
      // The index was checked just above, so it is in range here. "Greater" on a bool parameter,
      // for example, ends the load at this point.
      if (!ModeFits(cond.mode, c.parameters[static_cast<std::size_t>(cond.parameter)].type)) {
        return Failure{Error::BadTransition, label + ": " + mode + " does not apply to " + param};
      }
      Read(cj, "threshold", cond.threshold, ok);
      if (!ok) return Failure{Error::BadTransition, label + ": the threshold is not a number"};
      tr.conditions.push_back(cond);
    }
  }
  // Without conditions or an exit time it would fire every frame.
  if (tr.conditions.empty() && !tr.hasExitTime) {
    return Failure{Error::BadTransition, label + " has neither conditions nor an exit time"};
  }
  layer.transitions.push_back(std::move(tr));
  return std::nullopt;
}

// Fills a local layer and appends it to the controller once its states, default state and
// transitions have all been accepted.
std::optional<Failure> ParseLayer(const json& l, AnimatorController& c) {
  if (!l.is_object()) return Failure{Error::BadLayer, "a layer is not an object"};
  AnimatorLayer layer;
  bool ok = true;
  Read(l, "name", layer.name, ok);
  Read(l, "weight", layer.weight, ok);
  if (!ok) return Failure{Error::BadLayer, "layer " + layer.name + ": a field has the wrong type"};
  auto states = l.find("states");
  if (states == l.end() || !states->is_array() || states->empty()) {
    return Failure{Error::BadLayer, "layer " + layer.name + " has no states"};
  }
  // All states are read before any transition, so a transition may name a state listed later in
  // the document.
  for (const json& s : *states) {
    if (!s.is_object()) return Failure{Error::BadState, "layer " + layer.name + ": a state is not an object"};
    AnimatorStateDef st;
    if (!Read(s, "name", st.name, ok) || st.name.empty()) {
      return Failure{Error::BadState, "layer " + layer.name + ": a state has no name"};
    }
    // State names need only be unique within their layer; two layers may each have an "Idle".
    if (layer.FindState(st.name) >= 0) return Failure{Error::BadState, "state " + st.name + " is listed twice"};
    Read(s, "clip", st.clip, ok);
    Read(s, "speed", st.speed, ok);
    bool loop = false;
    // `loop` is set only when the key is present, which keeps "not given" distinct from false:
    // unset falls back to the clip's own flag.
    if (Read(s, "loop", loop, ok)) st.loop = loop;
    if (!ok) return Failure{Error::BadState, "state " + st.name + ": a field has the wrong type"};
    st.hash = AnimatorStringToHash(st.name);
    layer.states.push_back(std::move(st));
  }
  std::string defaultState;
  // Without this key the default state stays 0, the first one listed, which exists because an
  // empty list was refused above.
  if (Read(l, "defaultState", defaultState, ok)) {
    layer.defaultState = layer.FindState(defaultState);
    if (layer.defaultState < 0) return Failure{Error::BadLayer, "layer " + layer.name + ": unknown default state " + defaultState};
  }
  // A "defaultState" of the wrong type makes Read return false just as a missing key does; only
  // `ok` tells them apart.
  if (!ok) return Failure{Error::BadLayer, "layer " + layer.name + ": \"defaultState\" is not a name"};
  if (auto list = l.find("transitions"); list != l.end()) {
    if (!list->is_array()) return Failure{Error::BadTransition, "layer " + layer.name + ": \"transitions\" is not a list"};
    for (const json& t : *list) {
      if (auto f = ParseTransition(t, c, layer)) return f;
    }
  }
  c.layers.push_back(std::move(layer));
  return std::nullopt;
}

}  // namespace

int AnimatorStringToHash(std::string_view name) {
  // FNV-1a: stable across runs and platforms, so ids may be cached or stored.
  std::uint32_t h = 2166136261u;
  // Bytes are taken as unsigned so that a non-ASCII character gives the same hash whether plain
  // char is signed or not.
  for (unsigned char ch : name) {
    h ^= ch;
    h *= 16777619u;
  }
  // The top bit becomes the sign, so a negative id is as valid as a positive one and must not be
  // used to mean "none".
  return static_cast<int>(h);
}

// Names are compared in full, not by hash, and case matters. Returns -1 when no state matches.
int AnimatorLayer::FindState(std::string_view stateName) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == stateName) return static_cast<int>(i);
  }
  return -1;
}

// The result also indexes AnimatorState's values, which are built in the order of `parameters`.
int AnimatorController::FindParameter(int hash) const {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].hash == hash) return static_cast<int>(i);
  }
  return -1;
}

AnimatorController::Load AnimatorController::FromJson(std::string_view text) {
  auto fail = [](Error e, std::string m) { return Load{nullptr, e, std::move(m)}; };
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // line tests.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail(Error::BadJson, "an animator controller is not a JSON object");
  auto c = std::make_shared<AnimatorController>();
  bool ok = true;
  Read(doc, "name", c->name, ok);
  if (!ok) return fail(Error::BadJson, "\"name\" is not a string");
  // Must run before the layers, whose conditions look their parameters up in the finished list.
  if (auto f = ParseParameters(doc, *c)) return fail(f->error, f->message);
  auto layers = doc.find("layers");
  if (layers == doc.end() || !layers->is_array() || layers->empty()) return fail(Error::BadLayer, "no \"layers\"");
  for (const json& l : *layers) {
    if (auto f = ParseLayer(l, *c)) return fail(f->error, f->message);
  }
  // The base layer always plays in full.
  c->layers.front().weight = 1.f;
  if (auto events = doc.find("clipEvents"); events != doc.end()) {
    if (!events->is_object()) return fail(Error::BadEvent, "\"clipEvents\" is not an object of clip names");
    // Clip names are not checked against the states here; the events are found by name when a
    // state using that clip advances.
    for (const auto& [clip, list] : events->items()) {
      if (!list.is_array()) return fail(Error::BadEvent, "clipEvents." + clip + " is not a list");
      auto& out = c->clipEvents[clip];
      for (const json& e : list) {
        AnimationEvent event;
        std::string why;
        if (!AnimationEventFromJson(e, event, &why)) return fail(Error::BadEvent, "clip " + clip + ": " + why);
        out.push_back(std::move(event));
      }
    }
  }
  // The controller becomes const on return and can be shared by many animators. On failure the
  // pointer is null, which is what makes a Load test false.
  return Load{std::move(c), Error::None, {}};
}

}  // namespace tl
