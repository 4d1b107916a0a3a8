#pragma once
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "game/common/char_details.hpp"
#include "game/common/level_types.hpp"
#include "game/common/on_board_status.hpp"
#include "game/common/pickup_types.hpp"
#include "game/common/platform_type_enum.hpp"
#include "game/common/player_state.hpp"
#include "game/common/screen_load_enum.hpp"
#include "game/common/screen_name.hpp"
#include "game/common/stunt.hpp"
#include "game/common/upgrade.hpp"
#include "game/frame/cool_down_timer.hpp"
#include "game/frame/hub_interfaces.hpp"
#include "game/frame/server_records.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// The app-wide hub: device set-up and identity codes, the counters of the run in progress, the
/// per-frame scoring, the gameplay events, the server-given data several screens read, the analytics
/// logger, the rating prompt counters and the pending deep-link codes. It lives in the lobby scene,
/// survives every scene change, and the one created last is `instance`.
class GameManager : public tl::Component {
 public:
  static inline GameManager* instance = nullptr;

  // Tunables of the run.
  static constexpr float kSpeedGainPerSecond = 0.01f;  // world units/s gained per second of riding
  static constexpr float kMinRunSpeed = 8.f;           // world units/s
  static constexpr float kMaxRunSpeed = 16.f;          // world units/s
  static constexpr int kMinMultiplier = 1;
  static constexpr int kMaxMultiplier = 20;
  /// Score thresholds of the multiplier levels; the run's own score is appended as the last entry.
  static constexpr std::array<int, 21> kMultiplierScoreTable = {
      0,     500,   1500,  3000,  5000,  7500,  10500, 14000, 18000, 22500, 27500,
      33000, 39000, 45500, 52500, 60000, 68000, 76500, 85500, 95000, 99000};
  static constexpr float kReviewPromptDelaySeconds = 1.2f;  // s of game time
  static constexpr float kTabletMinDiagonalInches = 6.5f;
  static constexpr int kTabletMaxAspectRatio = 2;      // long side / short side, whole number
  static constexpr int kHighQualityMinMemoryMb = 2049;  // MB

  // Identity and device.
  const std::string AppServer_Code = "P";
  const int AppVersion_Code = 11;
  const PlatformTypeEnum PlatFormCode = PlatformTypeEnum::PLATFORM_ANDROID;
  const std::string GAME_TITLE = "Vantro Tidelark";
  const int AddressableCustomCacheDaysLimit = 25;  // days
  bool Device_IsTab = false;
  std::string Device_Id;
  std::string curVersion;
  float aspectScaleable = 1.f;
  float _targetAspectRatio = 16.f / 9.f;  // width / height the layouts were made for
  /// The graphics quality level chosen from the device's memory (1 or 2).
  int graphicsQualityLevel = 1;
  /// Raised once when the hub is created, with Device_IsTab.
  tl::Event<bool> OnResolutionChange;

  // Run counters (reset by the scene event).
  float InGameScore() const { return inGameScore_; }
  void SetInGameScore(float score);
  int InGameCoinsCollected() const { return inGameCoinsCollected_; }
  /// Stores the count, adds 1 to the score, then raises OnScoreChangeEvent and OnCoinCollectEvent.
  void SetInGameCoinsCollected(int coins);
  int InGameScoreMultiplier() const { return inGameScoreMultiplier_; }
  /// Clamps to 1..20 and raises OnCoinCollectEvent.
  void SetInGameScoreMultiplier(int multiplier);
  int _inGameScoreMulTemp = 0;  ///< the last level worked out by the per-frame loop, before clamping
  int InGameScoreBonusMul = 1;
  float playerSpeed = 0.f;  ///< world units/s
  int defaultSpeed = 10;
  float incrementalSpeed = 0.03f;  ///< world units/s per point of the character's speed attribute
  float inGameRideTime = 0.f;      ///< s
  float inGameRideDistance = 0.f;  ///< world units
  float inGameRideDistanceNew = 0.f;
  int InGameXPGained = 0;
  bool hasShield = false;
  bool hasMagnet = false;
  bool hasFlyBoard = false;
  bool hasCollision = true;
  bool onlyBossMode = false;
  bool isOnBoarding = false;
  OnBoardStatus onBoardingStatus = OnBoardStatus::Tap;
  std::string onBoarding;
  /// Seconds each power-up lasts, indexed by PowerUpType − 1.
  std::array<int, 4> powerupCoolDownTime = {10, 10, 10, 10};
  int fallcount = 2;
  std::string gameOverText = "You have been wiped out!";
  int playerDirection = 1;  ///< the surf side, 1 or −1

  // Server-given data.
  std::string game_token;
  int respawn_energyCan_count = 0;
  int highScore = 0;
  int longestSurf = 0;
  int eligileSurfTime = 0;  // s
  bool canSpawnEnergy = false;
  std::vector<Upgrade> upgrade_Powerup_Data;
  ReferralDetails referal_details;
  Settings settings;
  std::string Privacy_Url;
  std::vector<Gametip> gametips;
  float gametime = 0.f;

  // Scene references.
  tl::Ref<tl::GameObject> landingCamera;
  tl::Ref<tl::GameObject> landingObjects;  ///< the lobby's 3D set with the lobby character
  tl::Ref<tl::GameObject> landingUIObjects;
  tl::Ref<tl::Transform> coinTrans;  ///< where flying coins land
  CoolDownTimer globalCoolDownTimer;
  bool spawnTestOnly = false;

  // The subsystems the hub calls (set by each when it is created; tests set fakes).
  ServiceHook<IScreensNavigator> screensManager;
  ServiceHook<IPopupPresenter> popupManager;
  ServiceHook<IImageDownloader> imageDownloader;
  ServiceHook<ICharacterPresenter> selectedCharcMakerNAnim;
  ServiceHook<ILevelDataView> levelDataManager;
  ServiceHook<IMissionsTracker> missionsTracking;
  ServiceHook<IResultScreenActions> resultScreen;
  // The run's halves reach each other through these (each sets its own when created).
  ServiceHook<ISurfer> playerStateMachine;
  ServiceHook<IRunWorld> runWorld;
  ServiceHook<IRunParticles> runParticles;
  ServiceHook<IScorePopup> scorePopup;
  ServiceHook<IMissionReports> missionReports;
  ServiceHook<IStuntSelector> stuntSelection;
  ServiceHook<IRunHud> runHud;
  ServiceHook<IRunTutorial> runTutorial;
  /// The run's camera, set by its follower when created.
  tl::Ref<tl::GameObject> gamePlayCamera;

  // Other state.
  std::string profilePicKey;
  std::optional<std::map<ScreenName, std::string>> dynamicReferrals;  ///< pending deep-link codes
  ScreenName _screenName = ScreenName::None;
  int winCount = 0;
  int shouldAskForReview = 1;
  int appLaunchCount = 0;
  bool notificationRecieved = false;
  std::string notificationTitle;
  std::string notificationType;
  std::string notificationData;
  bool isShipMoving = false;
  bool isjetskiMoving = false;
  bool isRewardedVideoAvailableToShow = false;
  bool initializeAdSdk = false;

  // Gameplay events; static so that listeners may attach before the hub is created.
  static inline tl::Event<PlayerState> OnPlayerStateEvent;
  static inline tl::Event<PowerUpType> OnPowerUpCollectEvent;
  static inline tl::Event<CollectableType, int> OnCollectableCollectEvent;
  static inline tl::Event<Stunt> OnStuntCollectEvent;
  static inline tl::Event<bool, bool> ToggleStuntEvent;  ///< canInteract, forced
  static inline tl::Event<bool> InWaveZoneEvent;
  static inline tl::Event<bool> AirStuntEvent;
  static inline tl::Event<bool> TubeRideEvent;
  static inline tl::Event<> OnScoreChangeEvent;
  static inline tl::Event<> OnCoinCollectEvent;
  static inline tl::Event<bool> Toggel3DObjectsEvent;
  static inline tl::Event<> OnThemeChangeEvent;
  static inline tl::Event<float> OnUpdateEvent;  ///< the player's speed, every frame

  static void Describe(tl::FieldSet<GameManager>& f);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // Operations.
  bool HasEnoughCoins(int amount) const;
  bool HasEnoughEnergy(int amount) const;
  /// A first run counts as the tutorial only while a tutorial in the game scene guides it.
  bool TutorialGuidesRun() const { return isOnBoarding && runTutorial && runTutorial->IsGuidingRun(); }
  /// Builds the selected character in the lobby, then shows the main menu and runs `action`.
  void StartPlayer(std::function<void()> action = nullptr);
  /// Downloads the profile picture `key`; calls back on success only.
  void GetSpriteFromServer(const std::string& key, IImageDownloader::SpriteCallback callback, bool cache);
  void UpdateProfilePicURL(const std::string& url) { PROFILE_SPRITES_URL = url; }
  const std::string& picsUrl() const { return PROFILE_SPRITES_URL; }
  /// One analytics event with one string parameter, dropped until the platform services are ready.
  void LogAnalyticsEvent(const std::string& eventName, const std::string& paramName, const std::string& value);
  void AddReferralsToTheList(const std::string& key, const std::string& value);
  /// Hands out the code pending for `screen` once: true and the code, else false and "".
  bool CheckAndGetDeeplinkCode(ScreenName screen, std::string& code);
  void InitializeReviewInfo();
  void ShowReviewPopUpForAppLaunch();
  void ShowReviewPopUp();
  void QuitApplication();
  void setDirectionForMovement() {}

  /// What follows a game-scene load, unload or restart: the lobby set, the counter reset, the screen.
  void OnGameSceneEvent(ScreenLoadEnum value);
  /// Shows or hides the run character (game scene) or the lobby set (lobby scene).
  void OnToggle3DContent(bool show);

  /// The tablet test: a diagonal over 6.5 inches and a long-to-short side ratio (whole) below 2.
  static bool IsTabletScreen(int width, int height, float dpi);
  /// 2 above 2048 MB of memory, else 1.
  static int QualityLevelForMemory(int systemMemoryMb);
  /// The multiplier level (before clamping) of `score` with `bonus`.
  static int MultiplierLevelForScore(float score, int bonus);

 private:
  bool CountsThisFrame() const;
  bool ReviewWanted();
  void ResetRun();
  tl::Routine AfterCharacterBuilt(std::function<void()> action);
  tl::Routine ReviewPromptRoutine();

  float inGameScore_ = 0.f;
  int inGameCoinsCollected_ = 0;
  int inGameScoreMultiplier_ = 1;
  std::string PROFILE_SPRITES_URL;
  bool handlersAttached = false;
  tl::Subscription sceneToggleSubscription;
  tl::Subscription toggle3DSubscription;
};
