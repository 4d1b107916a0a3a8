/*
 * Carries out the steps of a projectile's life for its subclasses: blinking the alert mark, flying
 * to a fixed target while the shadow grows, and landing. Awake finds the sprite and its fire by
 * their place among the children, and the later steps test each reference before use. Fly does not
 * report arrival and does not call Land, so the caller has to decide when the landing starts.
 */
#include "game/level/water_projectile.hpp"

#include <glm/geometric.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/render/particle_system.hpp"
#include "game/level/world_hooks.hpp"
#include "game/player/smooth_damp.hpp"

void WaterProjectile::Awake() {
  alertTimerMultiplier = 1.f;
  alertTime = 0.f;
  if (transform()->childCount() == 0) return;
  tl::Transform* sprite = transform()->GetChild(0);
  rockSprite = sprite->gameObject();
  if (sprite->childCount() > 0) fireParticle = sprite->GetChild(0)->gameObject()->GetComponent<tl::ParticleSystem>();
}

void WaterProjectile::BlinkMark() {
  alertTime += tl::Time::deltaTime() * alertTimerMultiplier;
  // The time restarts at 0 and the overshoot is dropped: 0.15 s plus a frame of 0.1 s flips the
  // mark.
  if (alertTime <= kBlinkSeconds) return;
  if (tl::GameObject* mark = alertBlinkExcl.Get()) mark->SetActive(!mark->activeSelf());
  alertTime = 0.f;
}

void WaterProjectile::Fly() {
  const glm::vec3 p = transform()->position();
  const float step = rockSpeed * tl::Time::deltaTime();
  glm::vec2 next(p);
  const glm::vec2 gap = targetPos - next;
  const float length = glm::length(gap);
  // A gap within one step ends exactly on the target, which prevents overshoot and a division by a
  // zero length. At speed 8 and 0.05 s the step is 0.4, so a gap of 0.3 snaps.
  next = length <= step || length == 0.f ? targetPos : next + gap / length * step;
  transform()->SetPosition({next.x, next.y, 0.f});
  GrowShadow();
}

void WaterProjectile::GrowShadow() {
  tl::GameObject* shadow = rockShadow.Get();
  if (!shadow) return;
  const float step = kShadowGrowth * tl::Time::deltaTime();
  glm::vec3 s = shadow->transform()->localScale();
  // The axes share one rate and finish apart: from 0, y is full after 0.2 s, x and z after 1 s.
  for (int i = 0; i < 3; ++i) s[i] = SmoothDamp::MoveTowards(s[i], kShadowFullScale[i], step);
  shadow->transform()->SetLocalScale(s);
}

void WaterProjectile::Land() {
  istargetReached = true;
  if (tl::GameObject* sprite = rockSprite.Get()) {
    sprite->SetActive(false);
    if (auto* collider = sprite->GetComponent<tl::Collider2D>()) collider->SetEnabled(false);
  }
  for (tl::GameObject* mark : {rockShadow.Get(), alertIndicator.Get()}) {
    if (mark) mark->SetActive(false);
  }
  if (tl::ParticleSystem* fire = fireParticle.Get()) fire->Stop();
  for (auto [object, trigger] : {std::pair{vapourAnimator.Get(), "Vapour"}, std::pair{SplashAnimator.Get(), "Splash"}}) {
    if (!object) continue;
    object->SetActive(true);
    if (auto* animator = object->GetComponent<tl::Animator>()) animator->SetTrigger(trigger);
  }
  WorldHooks::PlaySound(Quillmere::AudioPooling::SoundType::CannonHitWater);
  StartRoutine(PutAway());
}

tl::Routine WaterProjectile::PutAway() {
  co_await tl::WaitForSeconds{kPutAwaySeconds};
  gameObject()->SetActive(false);
}
