/*
 * Runs the part of a boss encounter that the bosses share, as a status going from Move to Spawn to
 * End. Its OnUpdate replaces the base step: it scrolls the part until the stop point meets the
 * pivot, then shows the body, makes the world wait and hands the following frames to OnSpawnFrame.
 * The subclass ends the fight with SetBossStatus(false), after which the part scrolls off and is
 * released like others. The static helpers deal with strikes, warning marks and waiting out a
 * respawn.
 */
#include "game/level/spawnable_object_boss.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/game_over_texts.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/frame/transform_extensions.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/spawn_objects.hpp"
#include "game/level/world_hooks.hpp"
#include "engine/core/clock.hpp"

namespace {
LevelDataManager* Level() { return LevelDataManager::Instance; }
}  // namespace

MovmentCaseType SpawnableObjectBoss::Movement() {
  // Without a level manager the world counts as moving, so a routine doesn't wait on a state that
  // can't change.
  return Level() ? Level()->ObstacleMovmentCase() : MovmentCaseType::MOVING;
}

tl::Transform* SpawnableObjectBoss::Player() { return WorldHooks::Surfer().playerTransform(); }

int SpawnableObjectBoss::Direction() {
  return GameManager::instance && GameManager::instance->playerDirection < 0 ? -1 : 1;
}

DifficultyLevel SpawnableObjectBoss::DifficultyFor(float rideTimeSeconds) {
  // The cast is unchecked and ByLevel indexes three-entry tables with the result, so the value
  // must stay within 0 to 2; 90 s gives 1, MEDIUM.
  return static_cast<DifficultyLevel>(TransformExtensions::GetDifcultValOfIndex(2, rideTimeSeconds, 1.f, 0.f));
}

void SpawnableObjectBoss::SetDifficulty() {
  difficultyLevel = DifficultyFor(GameManager::instance ? GameManager::instance->inGameRideTime : 0.f);
}

void SpawnableObjectBoss::OnEnable() {
  SpawnableObject::OnEnable();
  // A part that is enabled again has to go through its arrival again.
  _bossStatus = BossState::Move;
}

void SpawnableObjectBoss::OnDisable() {
  if (SpawnObjects* spawner = Spawner()) {
    spawner->CurrentBossType = BossType::NONE;
    // Cleared only while it still points here, so another boss's entry survives this one being
    // disabled.
    if (spawner->bossAhead.Get() == this) spawner->bossAhead = {};
  }
  SpawnableObject::OnDisable();
}

void SpawnableObjectBoss::OnUpdate(float playerSpeed) {
  calculateToResetPlatform();
  if (finished_) return;
  SpawnObjects* spawner = Spawner();
  tl::Transform* start = spawner ? spawner->startSpawnTransPos.Get() : nullptr;
  if (!isInsideView && start && glm::distance(transform()->position(), start->position()) <= kInViewDistance) {
    isInsideView = true;
    spawner->SetUpcomingSpawnTypeIs(currentSpawnType);
    spawner->CurrentBossType = bossType;
    spawner->bossAhead = this;
  }
  const MovmentCaseType movement = Movement();
  const bool worldMoves = movement == MovmentCaseType::MOVING || movement == MovmentCaseType::WAIT_FOR_BOSS;
  const bool atStop = std::abs(PivotPosition().x - GetStopPosition().x) <= kArrivalDistance;
  // Holds a boss that is at its stop point or not yet in view. One in view but short of the stop
  // point keeps scrolling in, even while the world waits.
  const bool holds = _bossStatus == BossState::Move && (atStop || !isInsideView) && !worldMoves;
  // During Spawn the step is made with speed 0: the part stays put and speedVal drops to zero. In
  // End it moves at player speed again, which carries it to the release distance.
  if (!holds) movePlatform(_bossStatus == BossState::Spawn ? 0.f : playerSpeed);
  // Measured again because the step above moved the part: a stop point 0.7 away that moves 0.3 is
  // now within 0.5 and arrives this frame.
  if (_bossStatus == BossState::Move && worldMoves &&
      std::abs(PivotPosition().x - GetStopPosition().x) <= kArrivalDistance) {
    // The body must be visible before the first OnSpawnFrame, which follows in this same frame and
    // may look up components on it.
    if (tl::GameObject* body = GetBossParentGO()) body->SetActive(true);
    SetBossStatus(true);
  }
  if (_bossStatus == BossState::Spawn) OnSpawnFrame();
}

void SpawnableObjectBoss::SetBossStatus(bool isBossAlive) {
  LevelDataManager* level = Level();
  if (isBossAlive) {
    if (level) level->ChangeMovement(MovmentCaseType::WAIT_FOR_BOSS, MovementCause::BossStopped);
    _bossStatus = BossState::Spawn;
    if (SpawnObjects* spawner = Spawner()) spawner->bossAhead = this;
    return;
  }
  // The world is set moving and bossAhead cleared before the spawner is asked for new parts, so it
  // doesn't lay them with this boss still marked as ahead.
  if (level) level->ChangeMovement(MovmentCaseType::MOVING, MovementCause::BossEnded);
  _bossStatus = BossState::End;
  if (SpawnObjects* spawner = Spawner()) {
    if (spawner->bossAhead.Get() == this) spawner->bossAhead = {};
    spawner->SpawnNewItemsAfteBoss();
  }
}

void SpawnableObjectBoss::Finish() {
  if (finished_) return;
  // Stops attack routines before the release, so a pending wait can't resume on a released boss.
  StopAllRoutines();
  SpawnableObject::Finish();
}

glm::vec3 SpawnableObjectBoss::GetStopPosition() const {
  return stopPosTrans ? stopPosTrans->position() : transform()->position();
}

glm::vec3 SpawnableObjectBoss::GetBossParentPos() const {
  return bossPosTrans ? bossPosTrans->localPosition() : glm::vec3(0.f);
}

tl::GameObject* SpawnableObjectBoss::GetBossParentGO() const {
  return bossPosTrans ? bossPosTrans->gameObject() : nullptr;
}

bool SpawnableObjectBoss::HitPlayer(Obstacles boss) {
  GameManager* hub = GameManager::instance;
  if (!hub || hub->hasCollision) return false;
  // The surfer is already down, or coming back from a continue: a strike in flight lands on nothing.
  if (Respawning()) {
    tl::Log::Info("a boss strike during the respawn lands on nothing");
    return false;
  }
  ISurfer& surfer = WorldHooks::Surfer();
  // Tested before the shield, so a surfer who is already falling doesn't lose one.
  if (surfer.CurrentPlayerState() == PlayerState::FALL) return false;
  if (hub->hasShield) {
    hub->hasShield = false;
    surfer.SetShieldStatus(false);
    RunHooks::Hud().SetShieldDisable();
    return false;
  }
  tl::Log::Info("a boss strike knocks the surfer down");
  GameOverTexts::ChooseGameOverText(static_cast<int>(boss));
  // The state has to be cached before the switch to falling replaces it.
  surfer.CacheStateOnFall();
  surfer.FallStateSwitch();
  return true;
}

bool SpawnableObjectBoss::Blink(float& alertTime, float multiplier, tl::GameObject* mark) {
  alertTime += tl::Time::deltaTime() * multiplier;
  // With multiplier 2 the mark flips after just over 0.1 s, with 1 after 0.2 s. The excess is
  // dropped, and a null mark still counts as a flip.
  if (alertTime <= kBlinkSeconds) return false;
  if (mark) mark->SetActive(!mark->activeSelf());
  alertTime = 0.f;
  return true;
}

tl::Routine SpawnableObjectBoss::WaitOutRespawn() {
  if (!Respawning()) co_return;
  // A continue sets WAIT_FOR_BOSS while a boss is ahead; MOVING is accepted too, so no run is left waiting.
  tl::WaitUntil back([] {
    const MovmentCaseType m = Movement();
    return m == MovmentCaseType::WAIT_FOR_BOSS || m == MovmentCaseType::MOVING;
  });
  co_await back;
}

// The bosses pass visit 1 on their first Spawn frame and 0 when the fight is ending.
void SpawnableObjectBoss::Report(int subId, int visit) {
  WorldHooks::Missions().CheckAndTrack_Common_MissionData(MissionsType::Boss, subId, SubMissionType::ONE, visit);
}
