#pragma once
#include <array>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/level_types.hpp"
#include "game/common/on_board_status.hpp"
#include "game/common/pickup_types.hpp"
#include "game/common/player_state.hpp"
#include "game/common/screen_load_enum.hpp"
#include "game/frame/hub_interfaces.hpp"
#include "game/level/level_tables.hpp"
#include "game/level/theme_data.hpp"

namespace tl {
template <class T>
class FieldSet;
}
class SpawnObjects;

/// Why the world-movement state is asked to change; each cause may only leave the states it names.
enum class MovementCause : int {
  Reset,             // any -> WAIT_FOR_INTRO
  IntroReleased,     // WAIT_FOR_INTRO -> MOVING
  TutorialResumed,   // WAIT_FOR_INTRO or WAIT_FOR_STUNT -> MOVING (the tutorial drives the world itself)
  StuntBegan,        // MOVING -> WAIT_FOR_STUNT
  StuntEnded,        // WAIT_FOR_STUNT -> MOVING
  BossStopped,       // MOVING -> WAIT_FOR_BOSS
  BossEnded,         // WAIT_FOR_BOSS -> MOVING
  FlyBoardCourse,    // MOVING -> WAIT_FOR_POWERUP
  FlyBoardEnded,     // WAIT_FOR_POWERUP -> MOVING
  WipeOut,           // any -> WAIT_FOR_RESPAWN
  Continued,         // WAIT_FOR_RESPAWN -> MOVING or WAIT_FOR_BOSS
  LastPartReleased,  // any but WAIT_FOR_INTRO and WAIT_FOR_RESPAWN -> MOVING
};

/// The single holder of a run's world state: themes, the power-up and collectable tables and their
/// hand-out timers, the run's word, the stunt energy bar's distance counter, the expiry of active
/// power-ups, and the world-movement state that tells the spawner, the parts and the timers whether
/// the world scrolls. A game-scene component with a static `Instance`.
class LevelDataManager : public tl::Component, public IRunWorld, public ILevelDataView {
 public:
  static inline LevelDataManager* Instance = nullptr;

  static constexpr int NEXT_POWERUP_THRESHOLD = 20;
  static constexpr int ON_POWERUP_THRESHOLD = 25;
  static constexpr int NEXT_COLLECTABLE_THRESHOLD = 25;
  static constexpr int ON_COLLECTABLE_THRESHOLD = 25;
  static constexpr int PLAYER_DISTANCE_SPAWN_NEXT_PART = 100;
  static constexpr int PRESPAWN_COUNT = 3;
  static constexpr int MAX_ITEMS_BEFORE_BOSS = 8;
  static constexpr float kFirstHandOutSeconds = 12.5f;  // s of MOVING time before the first pickup
  static constexpr float kEnergyStep = 250.f, kEnergySpan = 2500.f;              // world units
  static constexpr float kTutorialEnergyStep = 50.f, kTutorialEnergySpan = 500.f;  // world units
  static constexpr float kStuntResumeDelay = 0.5f;     // s after the stunt ends
  static constexpr float kFlyBoardResumeDelay = 2.f;   // s after the fly board ends
  static constexpr int kXpPerPickup = 10;

  // Editor data.
  std::vector<tl::Ref<ThemeData>> themeData;
  std::vector<PowerUpObjectStruct> powerUpObjects;
  std::vector<CollectableObjectStruct> collectableObjects;

  tl::Ref<SpawnObjects> GetSpawnObjects;
  tl::Ref<tl::Transform> GetSpawnParentTrans;
  tl::Ref<tl::Transform> _myTransform;

  std::vector<CollectableObjectStruct> collectableObjectsTemp;
  bool _canSpawnCollect = false;
  float _maxCollectTimer = kFirstHandOutSeconds, _nextCollectTimer = 0.f;
  int _collectTableTotal = 0, _randomCollectSpawnIdx = 0;
  int _currentCoreCollectIdx = 0;
  bool _canSpawnPowerUp = false;
  float _maxPowerUpTimer = kFirstHandOutSeconds, _nextPowerUpTimer = 0.f;
  int _powertUpTableTotal = 0, _randomPowerUpSpawnIdx = 0;
  int _currentThemeIndex = 0;
  float _DistanceCovered = 0.f, _Target = kEnergyStep, maxDistanceLimit = kEnergySpan;
  std::array<float, 4> powerUpCoolDownsTimer{};  ///< game-clock expiry per PowerUpType − 1; 0 = not active
  OnBoardStatus savedStatus = OnBoardStatus::Tap;

  static void Describe(tl::FieldSet<LevelDataManager>& f);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // World-movement state.
  MovmentCaseType ObstacleMovmentCase() const override { return obstacleMovmentCase_; }
  /// The one way the state changes: true when `cause` may take the world from its state to `to`.
  bool ChangeMovement(MovmentCaseType to, MovementCause cause);
  static bool MovementAllowed(MovmentCaseType from, MovmentCaseType to, MovementCause cause);

  // IRunWorld / ILevelDataView.
  void OnIntroReleased() override { ChangeMovement(MovmentCaseType::MOVING, MovementCause::IntroReleased); }
  void SetEnergyDistance(float distanceCovered, float target) override;
  PlayerState GetPlayerState() const override { return getPlayerState_; }

  // Theme and word.
  ThemeData* GetCurrentThemeData() const;
  /// The run's word; an empty word when the theme has none.
  const CollectableWordsStruct& GetCollectableWordsData() const;
  /// The next letter to hand out; an empty letter when the word is complete or missing.
  const CollectableSpriteStruct& GetCollectableWordData() const;
  int CurrentWordCollectIdx() const { return currentWordCollectIdx_; }
  void ChangeTheme();

  // Hand-outs, asked by every level part when it is enabled.
  const PowerUpObjectStruct& GetPowerUpData();
  const CollectableObjectStruct& GetCollectableData();
  PowerUpType CurrentPowerUp() const { return currentPowerUp_; }
  void SetCurrentPowerUp(PowerUpType value);
  CollectableType CurrentCollectable() const { return currentCollectable_; }
  /// A pickup of `value`; for a letter, `letterIndex` is the letter it stood for.
  void SetCurrentCollectable(CollectableType value, int letterIndex = 0);

  tl::Transform* GetMyTrans() const { return _myTransform.Get(); }
  glm::vec3 GetMyPosition() const;

  void OnStuntButtonClick() override;
  void ResetOnBoardingCompletion();
  void Reset();
  /// The game-scene event: reset, then add (Game) or remove (MainMenu, Restart) the run subscriptions.
  void OnGameSceneEvent(ScreenLoadEnum value);
  /// The in-wave-zone and air-stunt events.
  void WaitForStunt(bool isWaiting);
  /// One frame of the run (the hub's per-frame event).
  void OnUpdate(float playerSpeed);

 private:
  void EnergyDistanceCheck(float step, float span);
  void EndPowerUpEffect(int slot);
  void AdvanceWord(int letterIndex);
  void StopRunSubscriptions();
  tl::Routine StuntWait();
  tl::Routine DoDelayFlyBoardComplete();

  MovmentCaseType obstacleMovmentCase_ = MovmentCaseType::WAIT_FOR_INTRO;
  PowerUpType currentPowerUp_ = PowerUpType::NONE;
  CollectableType currentCollectable_ = CollectableType::NONE;
  PlayerState getPlayerState_ = PlayerState::INTRO;
  int currentWordCollectIdx_ = 0;
  bool flyBoardReturnPending_ = false;
  tl::RoutineHandle stuntWait_;
  tl::Subscription sceneSub_, inWaveSub_, airStuntSub_;
  tl::Subscription powerUpSub_, stateSub_, updateSub_, collectSub_;
};
