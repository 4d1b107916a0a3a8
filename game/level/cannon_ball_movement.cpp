/*
 * Flies a shot to a fixed target while its sprite is posed apart from it. The five-argument
 * SetTargetPos arms it and measures the whole way. Each Update then lets Fly move the ball,
 * derives the share still to go, poses the sprite from that, and on arrival lets the pirate cheer
 * before Land.
 */
#include "game/level/cannon_ball_movement.hpp"

#include <glm/geometric.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/particle_values.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/world_hooks.hpp"

void CannonBallMovement::Describe(tl::FieldSet<CannonBallMovement>& f) {
  DescribeProjectile(f);
  f.Field("trajectoryCurve", &CannonBallMovement::trajectoryCurve).Field("rotationCurve", &CannonBallMovement::rotationCurve);
}
TL_REGISTER_COMPONENT(CannonBallMovement);

void CannonBallMovement::SetTargetPos(tl::Animator* pirateAnim, glm::vec2 pos, tl::GameObject* indicator,
                                      tl::GameObject* blinkExcl, tl::GameObject* shadow) {
  _pirateAnim = pirateAnim;
  targetPos = pos;
  alertIndicator = indicator;
  alertBlinkExcl = blinkExcl;
  rockShadow = shadow;
  // Measured from where the ball stands now, so it must be at its launch point before this call.
  distance = glm::distance(glm::vec2(transform()->position()), pos);
  istargetSetCannon = true;
}

void CannonBallMovement::Update() {
  if (istargetReached || !istargetSetCannon) return;
  BlinkMark();
  Fly();
  const glm::vec3 p = transform()->position();
  curDistance = glm::distance(glm::vec2(p), targetPos);
  // A ball fired from its target has no way to go: it is treated as arrived.
  curPercentage = distance > 0.f ? curDistance / distance : 0.f;
  if (tl::GameObject* sprite = rockSprite.Get()) {
    tl::Transform* t = sprite->transform();
    const float d = GameManager::instance ? static_cast<float>(GameManager::instance->playerDirection) : 1.f;
    glm::vec3 e = t->localEulerAngles();
    // With 10 units in all and 4 left, curPercentage is 0.4: rotation is read at 0.6, the arc at
    // 0.4, and an arc value of 0.5 lifts the sprite 2.5 units.
    e.z = tl::ParticleCurve{rotationCurve}.Evaluate(1.f - curPercentage) * d;
    t->SetLocalEulerAngles(e);
    glm::vec3 sp = t->position();
    sp.y = p.y + tl::ParticleCurve{trajectoryCurve}.Evaluate(curPercentage) * kArcHeight;
    t->SetPosition(sp);
  }
  // The match is exact, so landing depends on Fly putting the ball precisely on targetPos.
  if (glm::vec2(p) != targetPos) return;
  const tl::Transform* player = WorldHooks::Surfer().playerTransform();
  if (player && glm::distance(glm::vec2(player->position()), targetPos) <= kCheerReach) {
    if (tl::Animator* pirate = _pirateAnim.Get()) pirate->SetTrigger("Happy");
  }
  Land();
}
