/*
 * Runs one mini boss on top of the obstacle slots of its base class. Start picks an index, then
 * the base starts spawnRandomObjects, which fills the slots and makes the chosen prefab under the
 * mover. OnUpdate sends the first mission report, lets the mover drive or holds it, and works the
 * alert; Finish sends the closing report. Sound, prefab, animator trigger and mission key all hang
 * on curBossIndex, so it must stay fixed after Start.
 */
#include "game/level/spawnable_object_mini_boss.hpp"

#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/level_random.hpp"
#include "game/level/obstacle_foward_move.hpp"
#include "game/level/world_hooks.hpp"

using Quillmere::AudioPooling::SoundType;

void SpawnableObjectMiniBoss::Describe(tl::FieldSet<SpawnableObjectMiniBoss>& f) {
  DescribeObstacles(f);
  f.Ref("miniBossForwardMove", &SpawnableObjectMiniBoss::miniBossForwardMove)
      .Asset("miniBossAsset", &SpawnableObjectMiniBoss::miniBossAsset)
      .Field("triggerAnimVal", &SpawnableObjectMiniBoss::triggerAnimVal);
}
TL_REGISTER_COMPONENT(SpawnableObjectMiniBoss);

void SpawnableObjectMiniBoss::Start() {
  isBossReachedStopPos = false;
  alertTimerMultiplier = 1.f;
  alertTime = 0.f;
  // Chosen before the first frame, so both mission reports name the mini boss that is shown.
  curBossIndex = miniBossAsset.empty() ? 0 : LevelRandom::Get().Range(0, static_cast<int>(miniBossAsset.size()));
  // Comes last because the base starts spawnRandomObjects, which reads curBossIndex.
  SpawnableObstacles::Start();
}

tl::Routine SpawnableObjectMiniBoss::spawnRandomObjects() {
  co_await FillSlots();
  if (miniBossAsset.empty()) co_return;
  static constexpr SoundType kSounds[] = {SoundType::PufferFish, SoundType::SubMarine, SoundType::RandomSurfer};
  // The guard keeps a longer prefab list from reading past the sound table: index 3 appears
  // without a sound.
  if (curBossIndex < 3) WorldHooks::PlaySound(kSounds[curBossIndex]);
  tl::Transform* mover = miniBossForwardMove ? miniBossForwardMove->transform() : transform();
  tl::GameObject* made = nullptr;
  tl::Routine creating = LevelAssets::Instantiate(miniBossAsset[curBossIndex], mover->position(), mover->rotation(), mover,
                                    [&made](tl::GameObject* g) { made = g; });
  co_await creating;
  if (!made) co_return;
  // The trigger list may be shorter than the prefab list. A short list or an empty entry leaves
  // bossAnim_ null, and OnUpdate then stops before the alert.
  const bool hasTrigger = curBossIndex < static_cast<int>(triggerAnimVal.size()) && !triggerAnimVal[curBossIndex].empty();
  if (hasTrigger) {
    isBossHasAlert = true;
    bossAnim_ = made->GetComponent<tl::Animator>();
    if (made->transform()->childCount() > 0) indicator_ = made->transform()->GetChild(0)->gameObject();
  }
  // Kept in the base's list, so its Finish releases the mini boss along with the obstacles.
  _assetObj.emplace_back(made);
}

void SpawnableObjectMiniBoss::Report(int visit) {
  // Index 2 reports under key 7; visit is 1 on the first update and 0 from Finish.
  WorldHooks::Missions().CheckAndTrack_Common_MissionData(MissionsType::Boss, curBossIndex + kFirstMissionKey,
                                                          SubMissionType::TWO, visit);
}

void SpawnableObjectMiniBoss::OnUpdate(float playerSpeed) {
  SpawnableObject::OnUpdate(playerSpeed);
  if (finished_) return;
  if (!reported_) {
    reported_ = true;
    Report(1);
  }
  if (!isInsideView) return;
  const MovmentCaseType movement =
      LevelDataManager::Instance ? LevelDataManager::Instance->ObstacleMovmentCase() : MovmentCaseType::MOVING;
  ObstacleFowardMove* mover = miniBossForwardMove.Get();
  if (mover) mover->canMoveForward = movement != MovmentCaseType::WAIT_FOR_RESPAWN;
  tl::Animator* anim = bossAnim_.Get();
  if (!isBossHasAlert || !anim) return;
  // The multiplier speeds up the clock, not the limit: the icon flips after about 0.3 s at 1 and
  // about 0.15 s at 2.
  alertTime += tl::Time::deltaTime() * alertTimerMultiplier;
  if (alertTime > kBlinkSeconds) {
    if (tl::GameObject* icon = indicator_.Get()) icon->SetActive(!icon->activeSelf());
    alertTime = 0.f;
  }
  const float moverX = mover ? mover->transform()->position().x : transform()->position().x;
  // Only X counts, so height cannot delay the alert, and the flag lets the trigger fire once.
  if (!isBossReachedStopPos && std::abs(PivotPosition().x - moverX) < kStopDistance) {
    isBossReachedStopPos = true;
    alertTimerMultiplier = 2.f;
    anim->SetTrigger(triggerAnimVal[curBossIndex]);
  }
}

void SpawnableObjectMiniBoss::Finish() {
  if (finished_) return;
  SpawnableObstacles::Finish();
  Report(0);
}
