#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/anim/animation_clip.hpp"
#include "engine/anim/animator_controller.hpp"
#include "engine/anim/animator_state.hpp"
#include "engine/core/component.hpp"

namespace tl {

/// Plays an animator controller on its object: parameters and state machine (`AnimatorState`), the
/// clips its states name, and the binding the clips write into. Advanced each frame by the
/// `AnimatorSystem` (after the tweens, before LateUpdate); the events its clips pass go to every
/// `AnimationEventReceiver` component on the same object.
class Animator : public Component {
 public:
  static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

  Animator();

  /// Swaps the controller, keeping the parameters and current states the two share.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return state_.controller(); }
  /// Makes a clip available to states by its name (replacing one of the same name).
  void AddClip(std::shared_ptr<const AnimationClip> clip);
  /// Where the clips write (a sprite setter, a skeleton); null samples nothing.
  void SetBinding(std::unique_ptr<AnimationBinding> binding) { binding_ = std::move(binding); }

  /// Off: disabling resets parameters and states to the controller's defaults.
  bool keepAnimatorStateOnDisable = false;
  /// Multiplies the frame time.
  float speed = 1.f;

  template <class Id>
  void SetTrigger(Id id) { state_.SetTrigger(id); }
  template <class Id>
  void ResetTrigger(Id id) { state_.ResetTrigger(id); }
  template <class Id>
  void SetBool(Id id, bool v) { state_.SetBool(id, v); }
  template <class Id>
  void SetInteger(Id id, int v) { state_.SetInteger(id, v); }
  template <class Id>
  void SetFloat(Id id, float v) { state_.SetFloat(id, v); }
  template <class Id>
  bool GetBool(Id id) const { return state_.GetBool(id); }
  template <class Id>
  int GetInteger(Id id) const { return state_.GetInteger(id); }
  template <class Id>
  float GetFloat(Id id) const { return state_.GetFloat(id); }
  bool Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.f) {
    return state_.Play(stateName, layer, normalizedTime);
  }
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const { return state_.GetCurrentAnimatorStateInfo(layer); }
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const { return state_.GetNextAnimatorStateInfo(layer); }
  bool IsInTransition(int layer) const { return state_.IsInTransition(layer); }
  float GetLayerWeight(int layer) const { return state_.GetLayerWeight(layer); }
  void SetLayerWeight(int layer, float weight) { state_.SetLayerWeight(layer, weight); }
  int layerCount() const { return state_.layerCount(); }

  AnimatorState& state() { return state_; }
  const AnimatorState& state() const { return state_; }

  /// Advances by `dt` seconds (times `speed`), dispatches the events passed and samples the clips.
  void Tick(float dt);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Dispatch(const AnimationEvent& event);

  AnimatorState state_;
  std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> clips_;
  std::unique_ptr<AnimationBinding> binding_;
};

}  // namespace tl
