#pragma once
#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/stunt.hpp"

namespace tl {
class SpriteRenderer;
template <class T>
class FieldSet;
}  // namespace tl

/// The breaking wave of a tube ride: booked, it slides out over the surfer toward d × 15; it tells the
/// in-wave state whether the surfer is inside the scoring part of the tube (`TubeRideEvent`); when
/// the ride ends it slides back to x 0. The zone limiter shows while the tube covers the surfer.
class TubeRideWaveMovement : public tl::Component {
 public:
  static constexpr float kOutX = 15.f;         // world units, × direction
  static constexpr float kSmoothSeconds = 2.5f;
  static constexpr float kZoneX = 1.f;         // past it the limiter shows
  static constexpr float kScoreX = 2.f;        // past it the ride scores
  static constexpr float kRestEpsilon = 0.001f;

  tl::Ref<tl::SpriteRenderer> tubeRideZoneLimiter;
  glm::vec3 xTrans{0.f};
  bool isMoveWave = false, resetWave = false, isTubeRideZoneActive = false;
  float xPos = 0.f, currentVelocity = 0.f;

  static void Describe(tl::FieldSet<TubeRideWaveMovement>& f);
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnStuntCollect(Stunt stunt);

 private:
  void MoveToward(float target);
  tl::Subscription subscription_;
};
