/*
 * Runs the kraken's fight as a timer in OnSpawnFrame plus one routine per strike. Start reads the
 * difficulty tables and builds lists that share one index per tentacle; the animators are added on
 * the first Spawn frame. When the interval runs out, a turn marks a tentacle in the surfer's row
 * and starts Strike. After the last turn, or a hit that fells the surfer, EndSequence hides the
 * body and lets the world move on.
 */
#include "game/level/spawnable_object_kraken.hpp"

#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/level/world_hooks.hpp"

using Quillmere::AudioPooling::SoundType;

void SpawnableObjectKraken::Describe(tl::FieldSet<SpawnableObjectKraken>& f) {
  DescribeBoss(f);
  f.Refs("krakenTentaclesTransform", &SpawnableObjectKraken::krakenTentaclesTransform);
}
TL_REGISTER_COMPONENT(SpawnableObjectKraken);

void SpawnableObjectKraken::Start() {
  SetDifficulty();
  timeBetweenAttacks = ByLevel(difficultyLevel, kTimeBetweenAttacks);
  noOfAttacks = ByLevel(difficultyLevel, kNoOfAttacks);
  attackEvadeTimer = ByLevel(difficultyLevel, kAttackEvadeTimer);
  const tl::Transform* player = Player();
  const float playerX = player ? player->position().x : 0.f;
  krakenTentaclesIndicator.clear();
  krakenTentaclesIndicatorExcl.clear();
  tentacleHitPosition.clear();
  // An entry is added even for a missing tentacle or child, so index i means the same tentacle in
  // each list.
  for (auto& ref : krakenTentaclesTransform) {
    tl::Transform* t = ref.Get();
    // A tentacle at local Y 3 strikes row 1. The row is later compared with the surfer's world Y,
    // so the parents must not shift or scale it vertically.
    tentacleHitPosition.emplace_back(playerX, t ? t->localPosition().y - kRowBelow : 0.f);
    // The child order is fixed by the prefab: child 0 is the indicator, whose own first child is
    // the blinking mark, and child 1 is the ripple.
    tl::Transform* indicator = t && t->childCount() > 0 ? t->GetChild(0) : nullptr;
    tl::Transform* ripple = t && t->childCount() > 1 ? t->GetChild(1) : nullptr;
    krakenTentaclesIndicator.emplace_back(indicator ? indicator->gameObject() : nullptr);
    krakenTentaclesIndicatorExcl.emplace_back(indicator && indicator->childCount() > 0 ? indicator->GetChild(0)->gameObject()
                                                                                      : nullptr);
  }
  alertTimerMultiplier = 2.f;
  alertTime = 0.f;
}

void SpawnableObjectKraken::FinishAttackAll() {
  for (auto& a : krakenTentaclesAnimator) {
    if (a) a->SetTrigger("FinishAttack");
  }
}

void SpawnableObjectKraken::OnSpawnFrame() {
  if (!isBossReachedPosition) {
    isBossReachedPosition = true;
    // The animators come with the body, which is shown only now.
    krakenTentaclesAnimator.clear();
    krakenRippleAnimator.clear();
    for (auto& ref : krakenTentaclesTransform) {
      tl::Transform* t = ref.Get();
      tl::Transform* ripple = t && t->childCount() > 1 ? t->GetChild(1) : nullptr;
      krakenTentaclesAnimator.emplace_back(t ? t->gameObject()->GetComponent<tl::Animator>() : nullptr);
      krakenRippleAnimator.emplace_back(ripple ? ripple->gameObject()->GetComponent<tl::Animator>() : nullptr);
    }
    WorldHooks::PlaySound(SoundType::KrakenBossSound);
    for (auto& a : krakenTentaclesAnimator) {
      if (a) a->SetTrigger("Spawn");
    }
    for (auto& r : krakenRippleAnimator) {
      if (r) r->SetBool("Ripple", true);
    }
    Report(kMissionKey, 1);
  }
  // Returning here freezes the attack and blink timers during a respawn.
  if (Respawning()) return;
  attackTimer += tl::Time::deltaTime();
  if (tentacleIndicator && Blink(alertTime, alertTimerMultiplier, tentacleIndicator.Get())) {
    WorldHooks::PlaySound(SoundType::AlertIndicator);
  }
  // The end also waits a full interval after the last turn. On EASY the turns come at about 4, 8,
  // 12 and 16 s and the end at about 20 s.
  if (attackTimer <= timeBetweenAttacks || isAttackingFinished) return;
  if (attackCount < noOfAttacks) {
    attackTimer = 0.f;
    // Counted before the surfer is looked up, so a turn without a target is still used up.
    ++attackCount;
    const tl::Transform* player = Player();
    if (!player) return;
    const float y = player->position().y;
    for (int i = 0; i < static_cast<int>(tentacleHitPosition.size()); ++i) {
      // The first match wins, not the nearest: with rows 1 and 3 and the surfer at 2.2, row 1 is
      // picked at 1.2 although row 3 is only 0.8 away.
      if (std::abs(tentacleHitPosition[i].y - y) >= kRowReach) continue;
      if (tl::GameObject* indicator = krakenTentaclesIndicator[i].Get()) indicator->SetActive(true);
      tentacleIndicator = krakenTentaclesIndicatorExcl[i];
      StartRoutine(Strike(i));
      return;
    }
    return;  // nobody in a tentacle's row: the turn passes
  }
  FinishAttackAll();
  for (auto& r : krakenRippleAnimator) {
    if (!r) continue;
    r->SetBool("Ripple", false);
    r->SetBool("Ripple", true);
  }
  // attackTimer isn't reset on this path, so without the flag the next frame would start
  // EndSequence again.
  isAttackingFinished = true;
  StartRoutine(EndSequence());
}

// On EASY a strike lands 1.5 s after the mark and on HARD after 1 s, both shorter than the
// interval, so strikes don't overlap.
tl::Routine SpawnableObjectKraken::Strike(int tentacle) {
  co_await tl::WaitForSeconds{attackEvadeTimer};
  if (tentacle < static_cast<int>(krakenTentaclesAnimator.size())) {
    if (tl::Animator* a = krakenTentaclesAnimator[tentacle].Get()) a->SetTrigger("Attack");
  }
  WorldHooks::PlaySound(SoundType::KrakenSwing);
  co_await tl::WaitForSeconds{kSwingSeconds};
  WorldHooks::PlaySound(SoundType::WaterSplash);
  const tl::Transform* player = Player();
  // The surfer's place is read after the waits, which is what makes dodging possible. HitPlayer
  // comes last because it can use up the shield, which must not happen on a miss.
  if (player && std::abs(player->position().y - tentacleHitPosition[tentacle].y) < kStrikeReach &&
      HitPlayer(Obstacles::Kraken)) {
    // A fall uses up the remaining turns, so the next time the interval runs out the fight ends.
    attackCount = noOfAttacks;
    FinishAttackAll();
  }
  if (tl::GameObject* indicator = krakenTentaclesIndicator[tentacle].Get()) indicator->SetActive(false);
}

tl::Routine SpawnableObjectKraken::EndSequence() {
  Report(kMissionKey, 0);
  co_await tl::WaitForSeconds{kEndSeconds};
  tl::Routine back = WaitOutRespawn();
  // Ending during a respawn would set the world moving while the surfer is still down.
  co_await back;
  if (tl::GameObject* body = GetBossParentGO()) body->SetActive(false);
  SetBossStatus(false);
}
