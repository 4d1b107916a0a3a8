#pragma once
#include <glm/vec3.hpp>

#include "engine/core/color.hpp"
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/stunt.hpp"

namespace tl {
class SpriteRenderer;
template <class T>
class FieldSet;
}  // namespace tl

/// A wave sprite that comes to the front (local z −6) for a tube ride and goes back 3.5 s after it.
/// With `isAlphaChange` it also fades toward 0.8 during the ride and back to 1 after.
class TubeRideListener : public tl::Component {
 public:
  static constexpr float kBackDelay = 3.5f;   // s
  static constexpr float kRideAlpha = 0.8f;
  static constexpr float kAlphaRate = 0.5f;   // lerp fraction per second

  glm::vec3 zTrans{0.f};
  float zPos = -6.f;
  float alphaValue = 1.f;
  bool resetWave = false, adjustAlpha = false, resetAlpha = false, isAlphaChange = false;

  static void Describe(tl::FieldSet<TubeRideListener>& f);
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnStuntCollect(Stunt stunt);

 private:
  tl::Routine PutBackAfterDelay();
  tl::Ref<tl::SpriteRenderer> spriteRenderer;
  tl::Color color;
  tl::Subscription subscription_;
  tl::RoutineHandle putBack_;
};
