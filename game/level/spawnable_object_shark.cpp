/*
 * Drives the shark through follow, warning and crossing. OnSpawnFrame shows the mark and runs
 * followTimer; while that lasts the shark copies the surfer's height, and afterwards Attack is
 * started once. Attack waits, sets canMoveShark so that OnSpawnFrame moves the body across, tests
 * the bite and at last clears the boss status. The routine decides when things happen, while the
 * frame method does the moving.
 */
#include "game/level/spawnable_object_shark.hpp"

#include <glm/geometric.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/world_hooks.hpp"
#include "game/player/smooth_damp.hpp"

using Quillmere::AudioPooling::SoundType;

void SpawnableObjectShark::Describe(tl::FieldSet<SpawnableObjectShark>& f) {
  DescribeBoss(f);
  f.Ref("sharkObject", &SpawnableObjectShark::sharkObject)
      .Ref("sharkIndicator", &SpawnableObjectShark::sharkIndicator)
      .Ref("sharkIndicatorExcl", &SpawnableObjectShark::sharkIndicatorExcl)
      .Field("sharkMoveSpeed", &SpawnableObjectShark::sharkMoveSpeed)
      .Field("followSpeed", &SpawnableObjectShark::followSpeed)
      .Field("sharkTriggerOffset", &SpawnableObjectShark::sharkTriggerOffset);
}
TL_REGISTER_COMPONENT(SpawnableObjectShark);

void SpawnableObjectShark::Start() {
  isBossReachedPosition = isAttackingPlayer = canMoveShark = false;
  followTimer = 0.f;
  if (tl::GameObject* mark = sharkIndicator.Get()) mark->SetActive(false);
  SetDifficulty();
  // Needs the level from SetDifficulty: level 0 follows for 5 s, level 2 for 3 s.
  playerFollowTime = ByLevel(difficultyLevel, kPlayerFollowTime);
  sharkAttackEvadeTimer = ByLevel(difficultyLevel, kSharkAttackEvadeTimer);
  alertTimerMultiplier = 1.f;
  alertTime = 0.f;
  // On narrow screens the shark starts a unit further along the surf side.
  tl::Transform* body = GetBossParentTrans();
  if (body && GameManager::instance && GameManager::instance->aspectScaleable < 1.f) {
    body->Translate({static_cast<float>(Direction()), 0.f, 0.f}, true);
  }
}

void SpawnableObjectShark::OnSpawnFrame() {
  if (Blink(alertTime, alertTimerMultiplier, sharkIndicatorExcl.Get())) WorldHooks::PlaySound(SoundType::AlertIndicator);
  if (!isBossReachedPosition) {
    isBossReachedPosition = true;
    if (tl::GameObject* mark = sharkIndicator.Get()) mark->SetActive(true);
    // The animator comes with the body, which is shown only now.
    if (tl::GameObject* shark = sharkObject.Get()) SharkAnimator = shark->GetComponent<tl::Animator>();
    WorldHooks::PlaySound(SoundType::SharkBossSound);
    if (tl::Animator* a = SharkAnimator.Get()) a->SetTrigger("SharkSpawn");
    Report(kMissionKey, 1);
  }
  tl::Transform* body = GetBossParentTrans();
  if (!body) return;
  const float dt = tl::Time::deltaTime();
  followTimer += dt;
  glm::vec3 p = body->position();
  if (followTimer <= playerFollowTime) {
    const tl::Transform* player = Player();
    // A surfer at height -2 draws the shark to -1. At 1.2 or higher, or with no player, it eases
    // to 1.1 instead, which keeps it from following the surfer up out of the water band.
    const float target = p.y < kCeiling && player ? player->position().y + kFollowAbove : kCeilingTarget;
    // followSpeed is passed as the smoothing time, so a larger value makes the shark follow more
    // slowly.
    p.y = SmoothDamp::Value(p.y, target, refVelocity, followSpeed, dt);
    body->SetPosition({p.x, p.y, 0.f});
    return;
  }
  if (!isAttackingPlayer) {
    // Set before the routine starts, so later frames cannot start a second attack.
    isAttackingPlayer = true;
    StartRoutine(Attack());
  }
  // Between the end of the follow and this flag the shark stands still at its last height, which
  // gives the surfer 0.75 s to get away at level 0.
  if (canMoveShark) {
    const float toX = static_cast<float>(Direction()) * kCrossTo;
    body->SetPosition({SmoothDamp::MoveTowards(p.x, toX, sharkMoveSpeed * dt), p.y, p.z});
  }
}

tl::Routine SpawnableObjectShark::Attack() {
  WorldHooks::PlaySound(SoundType::SharkCrossing);
  alertTimerMultiplier = 2.f;
  co_await tl::WaitForSeconds{sharkAttackEvadeTimer};
  canMoveShark = true;
  WorldHooks::PlaySound(SoundType::WaterSplash);
  if (tl::Animator* a = SharkAnimator.Get()) a->SetTrigger("SharkAttack");
  const tl::Transform* player = Player();
  const tl::Transform* body = GetBossParentTrans();
  // Tested once, as the crossing starts, and not along the way. With the default offset, a body at
  // (-4, 1) and a surfer at (0, 0) are 4 units apart, so the bite lands.
  if (player && body && glm::distance(player->position(), body->position() + sharkTriggerOffset) <= kBiteReach) {
    HitPlayer(Obstacles::Shark);
  }
  if (tl::GameObject* mark = sharkIndicator.Get()) mark->SetActive(false);
  co_await tl::WaitForSeconds{kAfterBite};
  Report(kMissionKey, 0);
  // Awaited before the boss status is cleared, so the fight is not closed until the respawn wait
  // is over.
  tl::Routine back = WaitOutRespawn();
  co_await back;
  if (tl::GameObject* shark = GetBossParentGO()) shark->SetActive(false);
  SetBossStatus(false);
}
