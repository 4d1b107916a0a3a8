#pragma once
#include <string>

#include "engine/core/ref.hpp"

namespace tl {
class Animator;
}

/// The animator parameters the surfer's states set, by name. The game uses `AnimatorParams` over the
/// engine's animators; tests record the calls.
class SurferAnimator {
 public:
  virtual ~SurferAnimator() = default;
  virtual void SetTrigger(const std::string& name) = 0;
  virtual void ResetTrigger(const std::string& name) = 0;
  virtual void SetBool(const std::string& name, bool value) = 0;
  virtual void SetInteger(const std::string& name, int value) = 0;
  virtual bool IsInTransition(int layer) const = 0;
  /// The current animation's normalized time on `layer` (1 = one play through).
  virtual float NormalizedTime(int layer) const = 0;
  /// Whether the current state of `layer` is the one named `state`.
  virtual bool IsInState(int layer, const std::string& state) const { return false; }
};

/// `SurferAnimator` over an engine animator; does nothing while the animator is missing.
class AnimatorParams : public SurferAnimator {
 public:
  AnimatorParams() = default;
  explicit AnimatorParams(tl::Animator* animator);
  void Bind(tl::Animator* animator);
  tl::Animator* animator() const { return animator_.Get(); }

  void SetTrigger(const std::string& name) override;
  void ResetTrigger(const std::string& name) override;
  void SetBool(const std::string& name, bool value) override;
  void SetInteger(const std::string& name, int value) override;
  bool IsInTransition(int layer) const override;
  float NormalizedTime(int layer) const override;
  bool IsInState(int layer, const std::string& state) const override;

 private:
  tl::Ref<tl::Animator> animator_;
};
