/*
 * Slides the tube wave out for a ride and back to x = 0 afterwards. Collect events pick one of two
 * exclusive modes, and `Update` moves the wave through `MoveToward`, which also reports whether it
 * is far enough out for the zone and for scoring. Both modes share position and velocity, so a
 * change of mode turns the wave around smoothly.
 */
#include "game/player/tube_ride_wave_movement.hpp"

#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/frame/game_manager.hpp"
#include "game/player/smooth_damp.hpp"

void TubeRideWaveMovement::Describe(tl::FieldSet<TubeRideWaveMovement>& f) {
  f.Ref("tubeRideZoneLimiter", &TubeRideWaveMovement::tubeRideZoneLimiter);
}
TL_REGISTER_COMPONENT(TubeRideWaveMovement);

namespace {
// A missing manager or a direction of 0 counts as riding right.
int Direction() { return GameManager::instance && GameManager::instance->playerDirection < 0 ? -1 : 1; }
}  // namespace

void TubeRideWaveMovement::OnEnable() {
  xTrans = transform()->position();
  xPos = transform()->localPosition().x;
  subscription_ = GameManager::OnStuntCollectEvent.Subscribe([this](Stunt s) { OnStuntCollect(s); });
}

void TubeRideWaveMovement::OnDisable() { subscription_ = {}; }

void TubeRideWaveMovement::OnStuntCollect(Stunt stunt) {
  if (stunt == Stunt::TUBERIDE) {
    isMoveWave = true;
    resetWave = false;  // a new ride overtakes a return still under way
  } else if (stunt == Stunt::NONE) {
    resetWave = true;
    isMoveWave = false;
  }
}

void TubeRideWaveMovement::Update() {
  // This mode lasts until NONE arrives, so the ride event keeps being raised even after the wave
  // has settled.
  if (isMoveWave) MoveToward(kOutX * Direction());
  if (resetWave) {
    MoveToward(0.f);
    // Damping only creeps toward zero, so within `kRestEpsilon` the wave is set exactly to rest
    // and the return ends.
    if (std::abs(transform()->position().x) < kRestEpsilon) {
      resetWave = false;
      xPos = 0.f;
      transform()->SetPosition({0.f, xTrans.y, xTrans.z});
    }
  }
}

void TubeRideWaveMovement::MoveToward(float target) {
  xPos = SmoothDamp::Value(xPos, target, currentVelocity, kSmoothSeconds, tl::Time::deltaTime());
  const bool right = Direction() > 0;
  // Thresholds are mirrored for a ride to the left, where the wave moves to negative x. On the way
  // back the same test switches zone and scoring off.
  isTubeRideZoneActive = right ? xPos > kZoneX : xPos < -kZoneX;
  if (tl::SpriteRenderer* limiter = tubeRideZoneLimiter.Get()) limiter->gameObject()->SetActive(isTubeRideZoneActive);
  GameManager::TubeRideEvent.Raise(right ? xPos > kScoreX : xPos < -kScoreX);
  transform()->SetPosition({xPos, xTrans.y, xTrans.z});
}
