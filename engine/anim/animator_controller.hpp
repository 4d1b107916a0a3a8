#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/animation_clip.hpp"

namespace tl {

/// The id of a parameter or state name, as game code caches it ("IsIdle" -> id).
int AnimatorStringToHash(std::string_view name);

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  int hash = 0;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0.f;
  int defaultInt = 0;
  bool defaultBool = false;  // bools and triggers
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  int parameter = 0;  // index into the controller's parameters
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.f;
};

struct AnimatorTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;  // state index in the layer, or any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.f;        // normalized time of the source state
  float duration = 0.f;        // s, or a fraction of the source state's length unless fixedDuration
  bool fixedDuration = true;
  bool canTransitionToSelf = true;  // any-state transitions only
};

struct AnimatorStateDef {
  std::string name;
  int hash = 0;
  std::string clip;            // clip name; empty for a state that only waits
  float speed = 1.f;
  std::optional<bool> loop;    // unset: the clip's own flag
};

struct AnimatorLayer {
  std::string name;
  float weight = 1.f;
  int defaultState = 0;
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransition> transitions;  // in evaluation order
  int FindState(std::string_view name) const;
};

enum class AnimatorControllerError { None, BadJson, BadParameter, BadLayer, BadState, BadTransition, BadEvent };

/// A state machine description shared by every animator that uses it: parameters with defaults,
/// layers of states and transitions, and the events the controller adds to clips by clip name.
class AnimatorController {
 public:
  struct Load;
  /// Parses a controller document; malformed input gives an error, never an exception.
  static Load FromJson(std::string_view text);

  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;
  std::unordered_map<std::string, std::vector<AnimationEvent>> clipEvents;

  /// Index of the parameter with this name hash, or -1.
  int FindParameter(int hash) const;
};

struct AnimatorController::Load {
  std::shared_ptr<const AnimatorController> controller;
  AnimatorControllerError error = AnimatorControllerError::None;
  std::string message;
  explicit operator bool() const { return controller != nullptr; }
};

}  // namespace tl
