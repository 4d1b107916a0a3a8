#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.hpp"
#include "engine/anim/animator_controller.hpp"

namespace tl {

/// Where a layer stands in one of its states.
struct AnimatorStateInfo {
  std::string name;            // empty when there is no such state (no next state)
  int nameHash = 0;
  float normalizedTime = 0.f;  // plays so far: 0..1 in the first, above 1 afterwards (also when not looping)
  float length = 0.f;          // s of one play
  float speed = 1.f;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

/// The running state of one animator: parameter values and, per layer, the current state, its time
/// and any transition under way. Independent of what the clips drive: clips are looked up by name
/// for their length, loop flag and events, and sampled into a binding on request.
class AnimatorState {
 public:
  using ClipLookup = std::function<const AnimationClip*(const std::string& clipName)>;
  /// Receives each event the update passed, in order, after the update is done (so it may change
  /// this state freely).
  using EventSink = std::function<void(const AnimationEvent& event, int layer)>;

  static constexpr float kDefaultStateLength = 1.f;  // s, for a state without a (known) clip

  AnimatorState() = default;
  explicit AnimatorState(std::shared_ptr<const AnimatorController> controller, ClipLookup clips = {});

  /// Swaps the controller: parameter values that exist in both (same name and type) are kept,
  /// each layer keeps its current state (and time) when the new layer has a state of that name,
  /// otherwise it starts in its default state. Transitions under way are dropped.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }
  void SetClipLookup(ClipLookup clips) { clips_ = std::move(clips); }
  /// Back to the defaults: parameters, layer weights and default states at time 0.
  void Reset();

  // Parameters, by name or by `AnimatorStringToHash` id. Unknown names and wrong types are ignored
  // (getters read 0 / false).
  void SetTrigger(int id);
  void SetTrigger(std::string_view name) { SetTrigger(AnimatorStringToHash(name)); }
  void ResetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(AnimatorStringToHash(name)); }
  void SetBool(int id, bool value);
  void SetBool(std::string_view name, bool value) { SetBool(AnimatorStringToHash(name), value); }
  void SetInteger(int id, int value);
  void SetInteger(std::string_view name, int value) { SetInteger(AnimatorStringToHash(name), value); }
  void SetFloat(int id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(AnimatorStringToHash(name), value); }
  bool GetBool(int id) const;
  bool GetBool(std::string_view name) const { return GetBool(AnimatorStringToHash(name)); }
  int GetInteger(int id) const;
  int GetInteger(std::string_view name) const { return GetInteger(AnimatorStringToHash(name)); }
  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(AnimatorStringToHash(name)); }
  /// Whether a trigger is set and not yet used.
  bool IsTriggerSet(std::string_view name) const { return GetBool(AnimatorStringToHash(name)); }

  /// Advances every layer by `dt` seconds: state times, transitions under way, then the transitions
  /// whose conditions hold (triggers they use are consumed); then hands the events passed to `onEvent`.
  void Update(float dt);
  /// Jumps `layer` (-1: the first layer that has the state) to `stateName` at `normalizedTime`,
  /// dropping any transition; false when there is no such state.
  bool Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.f);

  int layerCount() const { return static_cast<int>(layers_.size()); }
  /// 0..1; the base layer always reads 1.
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  /// The state being blended in, or an empty info when the layer is not in transition.
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  /// Weight of the next state in the transition under way (0..1), 0 outside transitions.
  float GetTransitionWeight(int layer) const;

  /// Writes every layer's clips into `binding`, weighted by layer weight and transition.
  void Sample(AnimationBinding& binding) const;

  EventSink onEvent;

 private:
  struct Value {
    float f = 0.f;
    int i = 0;
    bool b = false;
  };
  struct Playing {
    int state = -1;
    double normalized = 0.0;
    bool fresh = true;  // just entered: events at its very start are still due
  };
  struct LayerRun {
    float weight = 1.f;
    Playing current;
    Playing next;  // state -1 when not in transition
    double transitionElapsed = 0.0;
    double transitionDuration = 0.0;
  };
  struct PendingEvent {
    double at;  // normalized time of the crossing, for ordering
    AnimationEvent event;
    int layer;
  };

  const AnimatorStateDef* StateDef(int layer, int state) const;
  const AnimationClip* Clip(const AnimatorStateDef& def) const;
  float StateLength(const AnimatorStateDef& def) const;
  bool StateLoops(const AnimatorStateDef& def) const;
  AnimatorStateInfo Info(int layer, const Playing& p) const;
  Value* Find(int id, AnimatorParameterType type);
  const Value* Find(int id, AnimatorParameterType type) const;

  void Advance(int layer, Playing& p, double dt, std::vector<PendingEvent>& events);
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool ExitReached(const AnimatorTransition& t, const AnimatorStateDef& def, double from, double to, bool fresh) const;
  void Evaluate(int layer, double from, double to, bool fresh);
  void Begin(int layer, const AnimatorTransition& t);

  std::shared_ptr<const AnimatorController> controller_;
  ClipLookup clips_;
  std::vector<Value> values_;
  std::vector<LayerRun> layers_;
};

}  // namespace tl
