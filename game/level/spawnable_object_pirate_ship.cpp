/*
 * Runs the ship's fight as two routines beside a per-frame mover. Start sets the number of turns
 * and the wait between them, and the first OnSpawnFrame starts Mortar, which counts attackCount up
 * to noOfAttacks and hands over to EndSequence. OnSpawnFrame reads that count and
 * isBossFinishedAttack to choose the motion: easing into place during the turns, standing still
 * through the sulk, then sailing off.
 */
#include "game/level/spawnable_object_pirate_ship.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "game/level/cannon_ball_movement.hpp"
#include "game/level/world_hooks.hpp"
#include "game/player/smooth_damp.hpp"

using Quillmere::AudioPooling::SoundType;

void SpawnableObjectPirateShip::Describe(tl::FieldSet<SpawnableObjectPirateShip>& f) {
  DescribeBoss(f);
  f.Ref("mortarAnim", &SpawnableObjectPirateShip::mortarAnim)
      .Ref("pirateAnim", &SpawnableObjectPirateShip::pirateAnim)
      .Ref("CannonBallPrefab", &SpawnableObjectPirateShip::CannonBallPrefab)
      .Ref("blinkIndicator", &SpawnableObjectPirateShip::blinkIndicator)
      .Ref("rockShadow", &SpawnableObjectPirateShip::rockShadow)
      .Ref("mortarShootPosition", &SpawnableObjectPirateShip::mortarShootPosition)
      .Ref("pirateShip", &SpawnableObjectPirateShip::pirateShip);
}
TL_REGISTER_COMPONENT(SpawnableObjectPirateShip);

void SpawnableObjectPirateShip::Start() {
  SetDifficulty();
  // Follows SetDifficulty because both values depend on the level: level 0 gives 4 turns, level 2
  // gives 6.
  noOfAttacks = static_cast<int>(difficultyLevel) + 4;
  attackEvadeTimer = ByLevel(difficultyLevel, kAttackEvadeTimer);
}

void SpawnableObjectPirateShip::OnSpawnFrame() {
  // The flag makes this block run once; without it each frame would start another Mortar.
  if (!isBossReachedPosition) {
    isBossReachedPosition = true;
    WorldHooks::PlaySound(SoundType::PirateShipEnter);
    Report(kMissionKey, 1);
    StartRoutine(Mortar());
  }
  tl::Transform* ship = pirateShip.Get();
  if (!ship) return;
  const float dt = tl::Time::deltaTime();
  glm::vec3 p = ship->localPosition();
  if (attackCount < noOfAttacks) {
    // refV carries the smoothing speed from one frame to the next, so it has to be a member.
    ship->SetLocalPosition({SmoothDamp::Value(p.x, 0.f, refV, kSettleSeconds, dt), p.y, 0.f});
  } else if (isBossFinishedAttack) {
    const glm::vec2 next = glm::vec2(p) + [&] {
      // Local: the part is already laid out for the surf side.
      const glm::vec2 gap = glm::vec2(kSailOffX, 0.f) - glm::vec2(p);
      const float length = glm::length(gap);
      // The last step is cut to the remaining gap, which prevents overshoot and a division by
      // zero. At dt 0.02 a step is 0.06 units, so a gap of 0.04 is taken whole.
      const float step = kSailOffSpeed * dt;
      return length <= step ? gap : gap / length * step;
    }();
    ship->SetLocalPosition({next.x, next.y, p.z});
  }
}

tl::Routine SpawnableObjectPirateShip::Mortar() {
  co_await tl::WaitForSeconds{kFirstShot};
  while (attackCount < noOfAttacks) {
    const tl::Transform* player = Player();
    // With no player the height equals kHighestAim, which the strict test below rejects, so the
    // turn passes without a shot.
    const glm::vec3 target = player ? player->position() : glm::vec3(0.f, kHighestAim, 0.f);
    if (target.y >= kLowestAim && target.y < kHighestAim) {
      WorldHooks::PlaySound(SoundType::CanonHit);
      Trigger(pirateAnim, "Attack");
      Trigger(mortarAnim, "Shoot");
      co_await tl::WaitForSeconds{kShootDelay};
      // The target was read before the kShootDelay wait, so the ball goes to where the surfer was
      // 0.4 s ago.
      Fire(target);
    }
    co_await tl::WaitForSeconds{attackEvadeTimer};
    // Counted even when nothing was fired, so a surfer outside the aim band cannot prolong the
    // fight.
    ++attackCount;
    if (Respawning()) {
      // Filling the count also ends the easing in OnSpawnFrame, which tests the same two numbers.
      attackCount = noOfAttacks;
      break;
    }
  }
  StartRoutine(EndSequence());
}

void SpawnableObjectPirateShip::Fire(glm::vec3 target) {
  tl::GameObject* ballTemplate = CannonBallPrefab.Get();
  if (!ballTemplate) return;
  tl::GameObject* ball = tl::Instantiate(ballTemplate, transform());
  ball->transform()->SetPosition(mortarShootPosition ? mortarShootPosition->position() : transform()->position());
  ball->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
  // The template is inactive, so the copy is switched on only after it has been placed.
  ball->SetActive(true);
  // Gives null when the template is missing. The shift is subtracted: a target at X 3 with
  // offsetVal 1 puts the indicator at X 2, while the shadow stays at 3.
  auto place = [this, &target](const tl::Ref<tl::GameObject>& from, float dx) -> tl::GameObject* {
    if (!from) return nullptr;
    tl::GameObject* made = tl::Instantiate(from.Get(), transform());
    made->transform()->SetPosition({target.x - dx, target.y, 0.f});
    made->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    made->SetActive(true);
    return made;
  };
  tl::GameObject* indicator = place(blinkIndicator, offsetVal);
  tl::GameObject* shadow = place(rockShadow, 0.f);
  tl::GameObject* mark = indicator && indicator->transform()->childCount() > 0 ? indicator->transform()->GetChild(0)->gameObject()
                                                                                : nullptr;
  if (auto* flight = ball->GetComponent<CannonBallMovement>()) {
    flight->SetTargetPos(pirateAnim ? pirateAnim->GetComponent<tl::Animator>() : nullptr, {target.x, target.y}, indicator, mark, shadow);
  }
}

void SpawnableObjectPirateShip::Trigger(const tl::Ref<tl::GameObject>& object, const char* trigger) {
  if (auto* animator = object ? object->GetComponent<tl::Animator>() : nullptr) animator->SetTrigger(trigger);
}

tl::Routine SpawnableObjectPirateShip::EndSequence() {
  Trigger(pirateAnim, "Sad");
  co_await tl::WaitForSeconds{kSulk};
  tl::Routine back = WaitOutRespawn();
  co_await back;
  // Set only after the respawn wait, so the ship holds its place until then. In the 3 s that
  // follow it covers about 9 units before it is hidden.
  isBossFinishedAttack = true;
  co_await tl::WaitForSeconds{kSailOff};
  Report(kMissionKey, 0);
  if (tl::GameObject* body = GetBossParentGO()) body->SetActive(false);
  SetBossStatus(false);
}

void SpawnableObjectPirateShip::Finish() {
  if (finished_) return;
  // Stops Mortar and EndSequence first, so neither can fire or report after the part has finished.
  StopAllRoutines();
  SpawnableObjectBoss::Finish();
}
