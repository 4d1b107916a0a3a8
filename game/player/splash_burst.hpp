#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "game/player/surfer_animator.hpp"

namespace tl {
class SpriteRenderer;
template <class T>
class FieldSet;
}  // namespace tl

/// The surfer's splash: takes the splash animator's triggers ("EnterSplashHigh", "EnterSplashMedium",
/// "ExitSplash") and bursts its spray sprite at the surfer's feet, growing and fading out. It stands in
/// for the surfer's splash animator when it shows.
class SplashBurst : public tl::Component, public SurferAnimator {
 public:
  static constexpr float kSeconds = 0.55f;  // s a burst lasts
  float highScale = 1.3f, mediumScale = 0.8f, exitScale = 0.5f;  // of the sprite's size
  float feetBelow = 1.0f;                                       // world units under the surfer's root

  static void Describe(tl::FieldSet<SplashBurst>& f);
  void Start() override;

  void SetTrigger(const std::string& name) override;
  void ResetTrigger(const std::string&) override {}
  void SetBool(const std::string&, bool) override {}
  void SetInteger(const std::string&, int) override {}
  bool IsInTransition(int) const override { return false; }
  float NormalizedTime(int) const override { return 0.f; }

 private:
  void Burst(float scale);
};
