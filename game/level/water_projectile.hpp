#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {
class ParticleSystem;
}

/// What the volcano's rocks and the pirate's cannon balls share: a fixed target on the water marked
/// by a blinking indicator and a growing shadow, a burning sprite (its first child, whose collider
/// the surfer's collision handling meets on the way), and the landing: vapour, splash, the sound,
/// and the projectile put away 2 s later.
class WaterProjectile : public tl::Component {
 public:
  static constexpr float kBlinkSeconds = 0.2f;
  static constexpr glm::vec3 kShadowFullScale{0.4f, 0.08f, 0.4f};
  static constexpr float kShadowGrowth = 0.4f;  // scale units per second
  static constexpr float kPutAwaySeconds = 2.f;

  glm::vec2 targetPos{0.f};
  bool istargetReached = false;
  tl::Ref<tl::GameObject> alertIndicator, alertBlinkExcl, rockShadow;
  float rockSpeed = 8.f;  // world units per second
  /// The vapour and splash objects, each with an animator of its own (added from its documents).
  tl::Ref<tl::GameObject> vapourAnimator, SplashAnimator;
  float alertTimerMultiplier = 1.f, alertTime = 0.f;

  template <class T>
  static void DescribeProjectile(tl::FieldSet<T>& f) {
    f.template Field<float>("rockSpeed", &WaterProjectile::rockSpeed)
        .template Ref<tl::GameObject>("vapourAnimator", &WaterProjectile::vapourAnimator)
        .template Ref<tl::GameObject>("SplashAnimator", &WaterProjectile::SplashAnimator);
  }

  void Awake() override;
  tl::GameObject* sprite() const { return rockSprite.Get(); }

 protected:
  /// Flips the exclamation mark every blink period of alert time.
  void BlinkMark();
  /// Moves toward the target at `rockSpeed` in the plane (z 0) and grows the shadow.
  void Fly();
  void GrowShadow();
  /// The landing: sprite and its collider off, marks off, fire out, vapour and splash, the sound.
  void Land();

  tl::Ref<tl::GameObject> rockSprite;
  tl::Ref<tl::ParticleSystem> fireParticle;

 private:
  tl::Routine PutAway();
};
