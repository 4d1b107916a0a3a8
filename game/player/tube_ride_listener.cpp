/*
 * Brings a wave sprite forward for a tube ride and sends it back after a delay. Collect events
 * only move the sprite forward and set flags; `Update` does the fading and starts the return
 * routine. Stunts other than TUBERIDE and NONE are ignored.
 */
#include "game/player/tube_ride_listener.hpp"

#include <glm/common.hpp>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/frame/game_manager.hpp"

void TubeRideListener::Describe(tl::FieldSet<TubeRideListener>& f) {
  f.Field("zPos", &TubeRideListener::zPos).Field("isAlphaChange", &TubeRideListener::isAlphaChange);
}
TL_REGISTER_COMPONENT(TubeRideListener);

void TubeRideListener::OnEnable() {
  spriteRenderer = GetComponent<tl::SpriteRenderer>();
  // The fade rewrites the full colour from this copy, so tints applied to the sprite after
  // enabling are lost while `isAlphaChange` is on.
  if (tl::SpriteRenderer* r = spriteRenderer.Get()) color = r->color;
  subscription_ = GameManager::OnStuntCollectEvent.Subscribe([this](Stunt s) { OnStuntCollect(s); });
}

void TubeRideListener::OnDisable() { subscription_ = {}; }

void TubeRideListener::OnStuntCollect(Stunt stunt) {
  if (stunt == Stunt::TUBERIDE) {
    adjustAlpha = true;
    resetAlpha = false;
    StopRoutine(putBack_);  // a new ride keeps the sprite in front
    zTrans = transform()->localPosition();
    transform()->SetLocalPosition({zTrans.x, zTrans.y, zPos});
  } else if (stunt == Stunt::NONE) {
    resetWave = true;
    adjustAlpha = false;
    resetAlpha = true;
  }
}

void TubeRideListener::Update() {
  if (isAlphaChange) {
    // A frame of 0.02 s gives a fraction of 0.01, so a ride's first step takes alpha from 1 to
    // 0.998.
    const float f = kAlphaRate * tl::Time::deltaTime();
    if (adjustAlpha) alphaValue = glm::mix(alphaValue, kRideAlpha, f);
    if (resetAlpha) {
      alphaValue = glm::mix(alphaValue, 1.f, f);
      // Each step covers only part of the remaining distance, so the fade is snapped to 1 near the
      // end and stopped.
      if (alphaValue > 0.99f) {
        alphaValue = 1.f;
        resetAlpha = false;
      }
    }
    if (tl::SpriteRenderer* r = spriteRenderer.Get()) r->color = tl::Color{color.r, color.g, color.b, alphaValue};
  }
  if (resetWave) {
    resetWave = false;
    // A repeated NONE restarts the delay, leaving one return pending at a time.
    StopRoutine(putBack_);
    putBack_ = StartRoutine(PutBackAfterDelay());
  }
}

tl::Routine TubeRideListener::PutBackAfterDelay() {
  co_await tl::WaitForSeconds{kBackDelay};
  // The position is read after the wait, so sideways movement made meanwhile is kept and only z
  // changes.
  glm::vec3 p = transform()->localPosition();
  transform()->SetLocalPosition({p.x, p.y, 0.f});
  putBack_ = {};
}
