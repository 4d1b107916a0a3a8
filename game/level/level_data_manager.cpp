/*
 * Keeps one run's state and decides when the world scrolls and when pickups may appear. Scene
 * events drive it: each one resets the run, and Game then subscribes to the per-frame, pickup and
 * player-state events. The frame update runs the hand-out timers, which open a gate; a level part
 * asking for a pickup closes it again by drawing a weighted row. Collecting comes back through
 * SetCurrentPowerUp and SetCurrentCollectable. Movement changes pass through ChangeMovement, so a
 * delayed routine that finishes after the world has moved on to another state is refused instead
 * of overriding it.
 */
#include "game/level/level_data_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/transform_extensions.hpp"
#include "game/level/level_random.hpp"
#include "game/level/spawn_objects.hpp"
#include "game/level/world_hooks.hpp"

void LevelDataManager::Describe(tl::FieldSet<LevelDataManager>& f) {
  f.Refs("themeData", &LevelDataManager::themeData)
      .Field("powerUpObjects", &LevelDataManager::powerUpObjects)
      .Field("collectableObjects", &LevelDataManager::collectableObjects);
}
TL_REGISTER_COMPONENT(LevelDataManager);

namespace {
using Quillmere::AudioPooling::SoundType;
GameManager* Hub() { return GameManager::instance; }


// The getters return references, so their blank answers need storage that outlives the call; these
// constants provide it.
const PowerUpObjectStruct kNoPowerUp{};
const CollectableObjectStruct kNoCollectable{};
const CollectableWordsStruct kNoWord{};
const CollectableSpriteStruct kNoLetter{};
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Life

void LevelDataManager::Awake() {
  // A second instance destroys its own object and leaves the first in place. Start and OnDestroy
  // repeat the test, so a duplicate neither subscribes nor clears the first one's Instance.
  if (Instance && Instance != this) {
    tl::Destroy(gameObject());
    return;
  }
  Instance = this;
  _myTransform = transform();
  if (GameManager* hub = Hub()) {
    hub->runWorld.Set(this, this);
    hub->levelDataManager.Set(this, this);
  }
}

void LevelDataManager::Start() {
  if (Instance != this) return;
  if (GameManager* hub = Hub(); hub && hub->screensManager) {
    sceneSub_ = hub->screensManager->OnGameSceneToggleEvent().Subscribe(
        [this](ScreenLoadEnum value) { OnGameSceneEvent(value); });
  } else {
    tl::Log::Warn("the level data has no screen navigator (GameManager::screensManager): no run starts in this scene");
  }
  // The two stunt subscriptions last as long as the component, unlike the run's four, which come
  // and go with the game scene. Outside a run they do no harm to the state, because StuntBegan is
  // accepted from MOVING alone.
  inWaveSub_ = GameManager::InWaveZoneEvent.Subscribe([this](bool waiting) { WaitForStunt(waiting); });
  airStuntSub_ = GameManager::AirStuntEvent.Subscribe([this](bool waiting) { WaitForStunt(waiting); });
  const bool tutorial = Hub() && Hub()->isOnBoarding;
  _Target = tutorial ? kTutorialEnergyStep : kEnergyStep;
  maxDistanceLimit = tutorial ? kTutorialEnergySpan : kEnergySpan;
}

void LevelDataManager::OnDestroy() {
  if (Instance != this) return;
  Instance = nullptr;
  sceneSub_.Reset();
  inWaveSub_.Reset();
  airStuntSub_.Reset();
  StopRunSubscriptions();
}

// ---------------------------------------------------------------------------------------------------
// World-movement state

bool LevelDataManager::MovementAllowed(MovmentCaseType from, MovmentCaseType to, MovementCause cause) {
  using M = MovmentCaseType;
  // Each cause checks the target as well as the states it may leave, so a cause paired with the
  // wrong target is refused. Reset and WipeOut accept any starting state. A value outside the enum
  // falls through to false.
  switch (cause) {
    case MovementCause::Reset: return to == M::WAIT_FOR_INTRO;
    case MovementCause::IntroReleased: return from == M::WAIT_FOR_INTRO && to == M::MOVING;
    case MovementCause::TutorialResumed:
      return (from == M::WAIT_FOR_INTRO || from == M::WAIT_FOR_STUNT) && to == M::MOVING;
    case MovementCause::StuntBegan: return from == M::MOVING && to == M::WAIT_FOR_STUNT;
    case MovementCause::StuntEnded: return from == M::WAIT_FOR_STUNT && to == M::MOVING;
    case MovementCause::BossStopped: return from == M::MOVING && to == M::WAIT_FOR_BOSS;
    case MovementCause::BossEnded: return from == M::WAIT_FOR_BOSS && to == M::MOVING;
    case MovementCause::FlyBoardCourse: return from == M::MOVING && to == M::WAIT_FOR_POWERUP;
    case MovementCause::FlyBoardEnded: return from == M::WAIT_FOR_POWERUP && to == M::MOVING;
    case MovementCause::WipeOut: return to == M::WAIT_FOR_RESPAWN;
    case MovementCause::Continued: return from == M::WAIT_FOR_RESPAWN && (to == M::MOVING || to == M::WAIT_FOR_BOSS);
    case MovementCause::LastPartReleased:
      // MOVING to MOVING passes too: the state stays the same, but ChangeMovement still reports
      // true.
      return from != M::WAIT_FOR_INTRO && from != M::WAIT_FOR_RESPAWN && to == M::MOVING;
  }
  return false;
}

bool LevelDataManager::ChangeMovement(MovmentCaseType to, MovementCause cause) {
  if (!MovementAllowed(obstacleMovmentCase_, to, cause)) return false;
  obstacleMovmentCase_ = to;
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Scene and run

void LevelDataManager::Reset() {
  powerUpCoolDownsTimer = {};
  _currentThemeIndex = 0;
  getPlayerState_ = PlayerState::INTRO;
  // The movement state must leave WAIT_FOR_POWERUP before the power-up is cleared. Otherwise
  // SetCurrentPowerUp(NONE) would take this for the end of a fly board ride and start its delayed
  // return.
  ChangeMovement(MovmentCaseType::WAIT_FOR_INTRO, MovementCause::Reset);
  SetCurrentPowerUp(PowerUpType::NONE);
  // Has to follow SetCurrentPowerUp(NONE), which opens this gate; closing it here makes a new run
  // wait the first 12.5 seconds.
  _canSpawnPowerUp = false;
  _currentCoreCollectIdx = 0;
  currentWordCollectIdx_ = 0;
  _maxPowerUpTimer = kFirstHandOutSeconds;
  _nextPowerUpTimer = 0.f;
  // Draws use this working copy, from which Energy and PUZZLE rows may be erased during a run.
  // Copying the editor table again brings them back.
  collectableObjectsTemp = collectableObjects;
  currentCollectable_ = CollectableType::NONE;
  _maxCollectTimer = kFirstHandOutSeconds;
  _nextCollectTimer = 0.f;
  _canSpawnCollect = false;
  _DistanceCovered = 0.f;
  flyBoardReturnPending_ = false;
  StopRoutine(stuntWait_);
  const bool tutorial = Hub() && Hub()->isOnBoarding;
  _Target = tutorial ? kTutorialEnergyStep : kEnergyStep;
  maxDistanceLimit = tutorial ? kTutorialEnergySpan : kEnergySpan;
}

void LevelDataManager::StopRunSubscriptions() {
  powerUpSub_.Reset();
  stateSub_.Reset();
  updateSub_.Reset();
  collectSub_.Reset();
}

void LevelDataManager::OnGameSceneEvent(ScreenLoadEnum value) {
  // Runs for every screen value, including those that leave the subscriptions alone. It must come
  // before the word is drawn below, since it sets the word index to 0.
  Reset();
  if (value == ScreenLoadEnum::MainMenu || value == ScreenLoadEnum::Restart) {
    StopRunSubscriptions();
  } else if (value == ScreenLoadEnum::Game) {
    // Assigning a subscription ends the previous one, so a second Game event adds nothing twice.
    powerUpSub_ = GameManager::OnPowerUpCollectEvent.Subscribe([this](PowerUpType t) { SetCurrentPowerUp(t); });
    stateSub_ = GameManager::OnPlayerStateEvent.Subscribe([this](PlayerState s) { getPlayerState_ = s; });
    updateSub_ = GameManager::OnUpdateEvent.Subscribe([this](float speed) { OnUpdate(speed); });
    collectSub_ = GameManager::OnCollectableCollectEvent.Subscribe(
        [this](CollectableType t, int index) { SetCurrentCollectable(t, index); });
    const ThemeData* theme = GetCurrentThemeData();
    const int words = theme ? static_cast<int>(theme->collectableWords.size()) : 0;
    // The end of the range is excluded, so with 5 words the draw is 0 to 4, a valid index. A theme
    // without words keeps 0, which GetCollectableWordsData answers with the blank word.
    _currentCoreCollectIdx = words > 0 ? LevelRandom::Get().Range(0, words) : 0;
  }
}

// Returns null for an empty theme list or an index outside it, so callers have to test the result.
ThemeData* LevelDataManager::GetCurrentThemeData() const {
  if (_currentThemeIndex < 0 || _currentThemeIndex >= static_cast<int>(themeData.size())) return nullptr;
  return themeData[_currentThemeIndex].Get();
}

const CollectableWordsStruct& LevelDataManager::GetCollectableWordsData() const {
  const ThemeData* theme = GetCurrentThemeData();
  if (!theme || _currentCoreCollectIdx < 0 || _currentCoreCollectIdx >= static_cast<int>(theme->collectableWords.size())) {
    return kNoWord;
  }
  return theme->collectableWords[_currentCoreCollectIdx];
}

const CollectableSpriteStruct& LevelDataManager::GetCollectableWordData() const {
  const auto& letters = GetCollectableWordsData().CollectableWords;
  if (currentWordCollectIdx_ < 0 || currentWordCollectIdx_ >= static_cast<int>(letters.size())) return kNoLetter;
  return letters[currentWordCollectIdx_];
}

// Steps to the next theme and wraps round: with 3 themes the index goes 0, 1, 2, 0. The word and
// letter indices stay as they are, so the word is then read from the new theme, and an index past
// its list yields the blank word.
void LevelDataManager::ChangeTheme() {
  if (themeData.empty()) return;
  _currentThemeIndex = (_currentThemeIndex + 1) % static_cast<int>(themeData.size());
  GameManager::OnThemeChangeEvent.Raise();
}

glm::vec3 LevelDataManager::GetMyPosition() const {
  const tl::Transform* t = _myTransform.Get();
  return t ? t->position() : glm::vec3(0.f);
}

// ---------------------------------------------------------------------------------------------------
// Per frame

void LevelDataManager::OnUpdate(float) {
  const float dt = tl::Time::deltaTime();
  // Hand-out time counts while the world scrolls, so a stunt, boss or respawn wait pauses both
  // timers without losing the seconds already counted.
  if (obstacleMovmentCase_ == MovmentCaseType::MOVING) {
    if (currentPowerUp_ == PowerUpType::NONE && !_canSpawnPowerUp) {
      _nextPowerUpTimer += dt;
      if (_maxPowerUpTimer <= _nextPowerUpTimer) {
        // The gate stays open, with the timer stopped at 0, until a level part takes a power-up or
        // one is collected.
        _canSpawnPowerUp = true;
        _nextPowerUpTimer = 0.f;
      }
    }
    if (currentCollectable_ == CollectableType::NONE && !_canSpawnCollect) {
      _nextCollectTimer += dt;
      if (_maxCollectTimer <= _nextCollectTimer) {
        _canSpawnCollect = true;
        _nextCollectTimer = 0.f;
      }
    }
    EnergyDistanceCheck(kEnergyStep, kEnergySpan);
  }
  if (GameManager* hub = Hub(); hub && hub->isOnBoarding) {
    const OnBoardStatus now = hub->onBoardingStatus;
    // Only these two statuses are remembered. Once Profile has been seen, the faster tutorial
    // filling goes on through later statuses until StuntInfo replaces it, whatever the movement
    // state.
    if (now == OnBoardStatus::Profile || now == OnBoardStatus::StuntInfo) savedStatus = now;
    if (savedStatus == OnBoardStatus::Profile) EnergyDistanceCheck(kTutorialEnergyStep, kTutorialEnergySpan);
  }
  const float clock = tl::Time::time();
  for (int i = 0; i < static_cast<int>(powerUpCoolDownsTimer.size()); ++i) {
    // Zero marks an idle slot, hence the first test. The slot is zeroed before the effect ends, so
    // one expiry is handled once.
    if (powerUpCoolDownsTimer[i] > 0.f && powerUpCoolDownsTimer[i] < clock) {
      powerUpCoolDownsTimer[i] = 0.f;
      EndPowerUpEffect(i);
      SetCurrentPowerUp(PowerUpType::NONE);
    }
  }
}

// Adds the distance travelled this frame and updates the bar each time another step has been
// passed. With step 250 and span 2500, passing 250 units sets the bar to about 0.1 and moves the
// target to 500. At most one step is taken per frame. A full bar, or no selector, holds the
// distance at 0.
void LevelDataManager::EnergyDistanceCheck(float step, float span) {
  IStuntSelector* selector = WorldHooks::StuntSelection();
  if (selector && selector->EnergyBarValue() < 1.f) {
    const float speed = Hub() ? Hub()->playerSpeed : 0.f;
    _DistanceCovered += speed * tl::Time::deltaTime();
    if (_Target < _DistanceCovered) {
      selector->SetEnergySliderValue(_DistanceCovered / span);
      _Target += step;
    }
  } else {
    _DistanceCovered = 0.f;
  }
}

void LevelDataManager::SetEnergyDistance(float distanceCovered, float target) {
  _DistanceCovered = distanceCovered;
  _Target = target;
}

// Rebuilds the distance counter from what the bar shows, so that filling continues from there.
// Outside the tutorial, a bar at 0.4 gives 0.4 * 2500 = 1000 units and a next target of 1250.
void LevelDataManager::OnStuntButtonClick() {
  const bool tutorial = Hub() && Hub()->isOnBoarding;
  const float span = tutorial ? kTutorialEnergySpan : kEnergySpan;
  const float step = tutorial ? kTutorialEnergyStep : kEnergyStep;
  IStuntSelector* selector = WorldHooks::StuntSelection();
  _DistanceCovered = (selector ? selector->EnergyBarValue() : 0.f) * span;
  _Target = _DistanceCovered + step;
}

void LevelDataManager::ResetOnBoardingCompletion() {
  _DistanceCovered = 0.f;
  _Target = kEnergyStep;
  if (IStuntSelector* selector = WorldHooks::StuntSelection()) selector->SetEnergySliderValue(0.f);
}

// ---------------------------------------------------------------------------------------------------
// Power-ups

const PowerUpObjectStruct& LevelDataManager::GetPowerUpData() {
  // When nothing may be handed out, the answer is the table's first row, or the blank row if the
  // table is empty. Callers therefore get a valid reference in either case.
  const PowerUpObjectStruct& none = powerUpObjects.empty() ? kNoPowerUp : powerUpObjects.front();
  if (!_canSpawnPowerUp || currentPowerUp_ != PowerUpType::NONE || obstacleMovmentCase_ != MovmentCaseType::MOVING) {
    return none;
  }
  _powertUpTableTotal = 0;
  _randomPowerUpSpawnIdx = 0;
  const int rows = static_cast<int>(powerUpObjects.size());
  const float rideTime = Hub() ? Hub()->inGameRideTime : 0.f;
  // Only the leading rows up to this count add to the total, so the order of the table matters as
  // well as the weights. The cap at `rows` keeps the summing loop inside the table.
  const int eligible = std::min(rows, TransformExtensions::GetDifcultValOfIndex(rows, rideTime, 0.25f, 0.6f));
  for (int i = 0; i < eligible; ++i) _powertUpTableTotal += std::max(0, powerUpObjects[i].weight);
  int r = LevelRandom::Get().Range(0, _powertUpTableTotal);
  // One pass over the rows: the draw is below the eligible rows' total, so a win falls within them.
  for (int i = 0; i < rows; ++i) {
    const int weight = std::max(0, powerUpObjects[i].weight);
    // Subtracting the weights of passed rows finds the winner. With weights 10 and 5 the draw is 0
    // to 14: 0 to 10 takes the first row, while 11 to 14 becomes 1 to 4 and takes the second.
    if (weight >= r) {
      _randomPowerUpSpawnIdx = i;
      _canSpawnPowerUp = false;
      _maxPowerUpTimer = NEXT_POWERUP_THRESHOLD;
      return powerUpObjects[i];
    }
    r -= weight;
  }
  return none;
}

// Called with a type when a power-up is collected and with NONE when one expires or the run
// resets. NONE opens the hand-out gate at once, without a timed wait; a type closes it and starts
// that power-up's effect and expiry clock.
void LevelDataManager::SetCurrentPowerUp(PowerUpType value) {
  currentPowerUp_ = value;
  _canSpawnPowerUp = value == PowerUpType::NONE;
  GameManager* hub = Hub();
  if (value != PowerUpType::NONE) {
    // NONE has no slot, so types are shifted down by one. The sounds, the hub's cooldown times and
    // the expiry array share this index and must keep the same order.
    const int slot = static_cast<int>(value) - 1;
    static constexpr SoundType kSounds[] = {SoundType::PowerUpMagnet, SoundType::PowerUpShield,
                                            SoundType::PowerUpMultiplier, SoundType::PowerUpFlyBoard};
    WorldHooks::PlaySound(kSounds[slot]);
    const float seconds = hub ? static_cast<float>(hub->powerupCoolDownTime[slot]) : 0.f;
    // An absolute game-clock time, not a countdown: collected at 40 s with a 10 s cooldown, it
    // expires once the clock passes 50. Collecting the same type again overwrites the slot and so
    // extends the effect.
    powerUpCoolDownsTimer[slot] = tl::Time::time() + seconds;
    switch (value) {
      case PowerUpType::MAGNET: WorldHooks::Particles().ToggleMagnetPowerUp(true); break;
      case PowerUpType::SHIELD:
        if (hub) hub->hasShield = true;
        WorldHooks::Surfer().SetShieldStatus(true);
        break;
      case PowerUpType::MULTIPIER:
        if (hub) hub->InGameScoreBonusMul = 2;
        break;
      case PowerUpType::FLY_BOARD:
        // The surfer refuses the fly board while falling or in the intro; no course is laid then.
        if (WorldHooks::Surfer().FlyBoardStateSwitch()) {
          if (hub) hub->hasFlyBoard = true;
          if (SpawnObjects* spawner = GetSpawnObjects.Get()) spawner->SpawnPowerUpPart();
        }
        break;
      default: break;
    }
    _maxPowerUpTimer = ON_POWERUP_THRESHOLD;
  } else if (obstacleMovmentCase_ == MovmentCaseType::WAIT_FOR_POWERUP && !flyBoardReturnPending_) {
    flyBoardReturnPending_ = true;
    StartRoutine(DoDelayFlyBoardComplete());
  }
}

tl::Routine LevelDataManager::DoDelayFlyBoardComplete() {
  co_await tl::WaitForSeconds{kFlyBoardResumeDelay};
  flyBoardReturnPending_ = false;
  // Refused if the world has left WAIT_FOR_POWERUP during the delay, for instance through a
  // wipe-out, so a late return cannot restart it.
  ChangeMovement(MovmentCaseType::MOVING, MovementCause::FlyBoardEnded);
}

// Undoes what SetCurrentPowerUp switched on, turning slot 0 back into type 1 and so on. The fly
// board has no case here because its ending goes through the delayed return that
// SetCurrentPowerUp(NONE) starts.
void LevelDataManager::EndPowerUpEffect(int slot) {
  GameManager* hub = Hub();
  switch (static_cast<PowerUpType>(slot + 1)) {
    case PowerUpType::MAGNET: WorldHooks::Particles().ToggleMagnetPowerUp(false); break;
    case PowerUpType::SHIELD:
      if (hub) hub->hasShield = false;
      WorldHooks::Surfer().SetShieldStatus(false);
      break;
    case PowerUpType::MULTIPIER:
      if (hub) hub->InGameScoreBonusMul = 1;
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------------
// Collectables and the word

const CollectableObjectStruct& LevelDataManager::GetCollectableData() {
  const CollectableObjectStruct& none = collectableObjects.empty() ? kNoCollectable : collectableObjects.front();
  if (!_canSpawnCollect || obstacleMovmentCase_ != MovmentCaseType::MOVING) return none;
  _collectTableTotal = 0;
  _randomCollectSpawnIdx = 0;
  if (Hub() && !Hub()->canSpawnEnergy) {
    // The rows are gone for the rest of the run, even if canSpawnEnergy turns true again; the next
    // Reset restores them.
    std::erase_if(collectableObjectsTemp,
                  [](const CollectableObjectStruct& row) { return row.collectableType == CollectableType::Energy; });
  }
  for (const auto& row : collectableObjectsTemp) _collectTableTotal += std::max(0, row.weight);
  // The draw starts at 1, so a first row of weight 0 never wins (kept as the tables were balanced).
  int r = LevelRandom::Get().Range(1, _collectTableTotal);
  const int rows = static_cast<int>(collectableObjectsTemp.size());
  for (int i = 0; i < rows; ++i) {
    const int weight = std::max(0, collectableObjectsTemp[i].weight);
    // Same subtraction as for power-ups, but over every remaining row. Weights 3 and 4 give a draw
    // of 1 to 6: 1 to 3 takes the first row, and 4 to 6 becomes 1 to 3 and takes the second.
    if (weight >= r) {
      _randomCollectSpawnIdx = i;
      _canSpawnCollect = false;
      _maxCollectTimer = NEXT_COLLECTABLE_THRESHOLD;
      const auto& row = collectableObjectsTemp[i];
      // With no letter left to show, the request gets the fallback row. The gate has already been
      // closed, so this still uses up the hand-out and the next wait begins.
      if (row.collectableType == CollectableType::PUZZLE &&
          currentWordCollectIdx_ >= static_cast<int>(GetCollectableWordsData().CollectableWords.size())) {
        return none;
      }
      return row;
    }
    r -= weight;
  }
  return none;
}

void LevelDataManager::SetCurrentCollectable(CollectableType value, int letterIndex) {
  currentCollectable_ = value;
  _canSpawnCollect = value == CollectableType::NONE;
  if (value == CollectableType::PUZZLE) AdvanceWord(letterIndex);
  if (value == CollectableType::XP && Hub()) Hub()->InGameXPGained += kXpPerPickup;
  _maxCollectTimer = ON_COLLECTABLE_THRESHOLD;
  // A collectable is momentary, unlike a power-up: it is cleared before returning, so OnUpdate can
  // count towards the next one straight away.
  currentCollectable_ = CollectableType::NONE;
}

// Moves the run's word on by one letter. For a word of 4, taking letter 3 makes the index 4, which
// equals the length and means complete; the PUZZLE rows then leave the draw until the next Reset.
void LevelDataManager::AdvanceWord(int letterIndex) {
  // Two letters alive at once stand for the same letter: only the first one taken moves the word on.
  if (letterIndex != currentWordCollectIdx_) return;
  const int letters = static_cast<int>(GetCollectableWordsData().CollectableWords.size());
  currentWordCollectIdx_ += 1;
  if (currentWordCollectIdx_ > letters - 1) {
    currentWordCollectIdx_ = letters;
    std::erase_if(collectableObjectsTemp,
                  [](const CollectableObjectStruct& row) { return row.collectableType == CollectableType::PUZZLE; });
  }
}

// ---------------------------------------------------------------------------------------------------
// Stunt wait

void LevelDataManager::WaitForStunt(bool isWaiting) {
  // The false event is ignored, because the end of the wait comes from StuntWait watching the
  // surfer.
  if (!isWaiting) return;
  if (!ChangeMovement(MovmentCaseType::WAIT_FOR_STUNT, MovementCause::StuntBegan)) return;
  // An older wait can still be running if another cause, such as TutorialResumed, set the world
  // moving first. Left alive, it could end this new wait too early.
  StopRoutine(stuntWait_);
  stuntWait_ = StartRoutine(StuntWait());
}

tl::Routine LevelDataManager::StuntWait() {
  auto stuntOver = [] { return WorldHooks::Surfer().customStunt() == Stunt::NONE; };
  tl::WaitUntil untilStuntOver(stuntOver);
  co_await untilStuntOver;
  // Leaves the world in WAIT_FOR_STUNT, so under the tutorial another cause such as
  // TutorialResumed has to release it.
  if (GameManager* hub = Hub(); hub && hub->TutorialGuidesRun()) co_return;  // the tutorial moves the world itself
  co_await tl::WaitForSeconds{kStuntResumeDelay};
  ChangeMovement(MovmentCaseType::MOVING, MovementCause::StuntEnded);
}

