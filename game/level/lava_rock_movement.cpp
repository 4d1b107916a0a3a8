/*
 * Steers a projectile frame by frame once SetTargetPos has armed it. Before that, and once
 * istargetReached is set, Update does no more than drift an active vapour along z at the player's
 * speed. While armed, it blinks the mark if there is one, turns the sprite, then flies and tests
 * for landing.
 */
#include "game/level/lava_rock_movement.hpp"

#include <glm/geometric.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"

TL_REGISTER_COMPONENT(LavaRockMovement);

void LavaRockMovement::SetTargetPos(glm::vec2 pos, tl::GameObject* indicator, tl::GameObject* blinkExcl,
                                    tl::GameObject* shadow) {
  alertIndicator = indicator;
  alertBlinkExcl = blinkExcl;
  SetTargetPos(pos, shadow);
}

void LavaRockMovement::SetTargetPos(glm::vec2 pos, tl::GameObject* shadow) {
  targetPos = pos;
  rockShadow = shadow;
  istargetSet = true;
}

void LavaRockMovement::Update() {
  if (tl::GameObject* vapour = vapourAnimator.Get(); vapour && vapour->activeSelf()) {
    const float speed = GameManager::instance ? GameManager::instance->playerSpeed : 0.f;
    transform()->Translate({0.f, 0.f, speed * tl::Time::deltaTime()}, false);
  }
  if (istargetReached || !istargetSet) return;
  if (alertIndicator) {
    BlinkMark();
    if (glm::distance(glm::vec2(transform()->position()), targetPos) <= kCloseDistance) alertTimerMultiplier = 2.f;
  }
  if (tl::GameObject* sprite = rockSprite.Get()) {
    tl::Transform* t = sprite->transform();
    glm::vec3 e = t->localEulerAngles();
    e.z += kSpinDegreesPerSecond * tl::Time::deltaTime();
    t->SetLocalEulerAngles(e);
  }
  Fly();
  // The comparison is exact and ignores z, so Land depends on Fly ending a frame precisely on
  // targetPos.
  if (glm::vec2(transform()->position()) == targetPos) Land();
}
