/*
 * Holds the state of a run and switches the app between lobby and run. While a run counts, Update
 * turns speed into score, time, distance and a multiplier level, using setters that raise the
 * score and coin events. StartPlayer has the character built, then AfterCharacterBuilt shows the
 * main menu and subscribes to scene events; from then on OnGameSceneEvent resets the counters,
 * sets the speed and picks the screen. Referral codes and the counters of the review prompt are
 * kept here too. Other systems are reached through references that may be empty, so they are
 * tested before use.
 */
#include "game/frame/game_manager.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/app_host.hpp"
#include "engine/platform/device_info.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/storage/player_prefs.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/missing_hook.hpp"
#include "game/frame/range_value_extensions.hpp"

TL_REGISTER_COMPONENT(GameManager);

namespace {
constexpr int kTargetFrameRate = 60;  // frames/s
constexpr int kLobbyBuildIndex = 0;
// These strings are the stored preference keys; after a rename, a saved value would read as its
// default.
constexpr const char* kEndlessLifeKey = "endlessLife";
constexpr const char* kOnlyBossModeKey = "onlyBossMode";
constexpr const char* kWinCountKey = "WinCount";
constexpr const char* kShouldAskForReviewKey = "ShouldAskForReview";
constexpr const char* kLaunchCountKey = "LaunchCount";
}  // namespace

void GameManager::Describe(tl::FieldSet<GameManager>& f) {
  f.Field("_targetAspectRatio", &GameManager::_targetAspectRatio)
      .Field("powerupCoolDownTime", &GameManager::powerupCoolDownTime)
      .Field("spawnTestOnly", &GameManager::spawnTestOnly)
      .Ref("landingCamera", &GameManager::landingCamera)
      .Ref("landingObjects", &GameManager::landingObjects)
      .Ref("landingUIObjects", &GameManager::landingUIObjects)
      .Ref("coinTrans", &GameManager::coinTrans)
      .Custom(
          "coolDownAmount",
          [](GameManager& g, const tl::json& j, std::string&) {
            // The value lives inside globalCoolDownTimer and not in the hub itself, so it needs
            // its own reader and writer instead of a member pointer.
            g.globalCoolDownTimer.coolDownAmount = j.get<float>();
            return true;
          },
          [](const GameManager& g) { return tl::json(g.globalCoolDownTimer.coolDownAmount); });
}

bool GameManager::IsTabletScreen(int width, int height, float dpi) {
  const int longSide = std::max(width, height);
  const int shortSide = std::min(width, height);
  // isfinite is needed because a NaN dpi passes the first comparison, and the shortSide test keeps
  // the division below from dividing by zero.
  if (dpi <= 0.f || !std::isfinite(dpi) || shortSide <= 0) return false;  // size unknown: not a tablet
  const float w = static_cast<float>(width) / dpi;
  const float h = static_cast<float>(height) / dpi;
  const float diagonal = std::sqrt(w * w + h * h);
  // Integer division drops the fraction: 2400 by 1080 gives 2, while 2048 by 1536 gives 1.
  const int ratio = longSide / shortSide;
  return diagonal > kTabletMinDiagonalInches && ratio < kTabletMaxAspectRatio;
}

int GameManager::QualityLevelForMemory(int systemMemoryMb) { return systemMemoryMb >= kHighQualityMinMemoryMb ? 2 : 1; }

// Finds the band of the score in the threshold table and scales its 1-based number: band index 2
// with a bonus of 2 gives (2 + 1) * 2 = 6. The result is not limited here;
// SetInGameScoreMultiplier clamps it.
int GameManager::MultiplierLevelForScore(float score, int bonus) {
  std::array<int, kMultiplierScoreTable.size() + 1> table{};
  std::copy(kMultiplierScoreTable.begin(), kMultiplierScoreTable.end(), table.begin());
  // The run's own score closes the table, so any score above the last threshold finds a band.
  const float clamped = std::clamp(score, static_cast<float>(INT_MIN), 2147483520.f);
  // 2147483520 is the largest float below 2^31, so the cast fits an int; INT_MAX as a float would
  // round up to 2^31 and overflow. NaN has no int value and counts as 0.
  table.back() = std::isnan(score) ? 0 : static_cast<int>(clamped);
  const int index = RangeValueExtensions::IsWithInIndex(table.back(), RangeMode::Closed, RangeIncrement::LINEAR,
                                                        std::span<const int>(table));
  return (index + 1) * bonus;
}

void GameManager::Awake() {
  tl::Engine::Current().targetFrameRate = kTargetFrameRate;
  tl::ClaimLastWinsSingleton(instance, this);

  const tl::DeviceInfo& device = tl::DeviceInfo::Current();
  const int width = device.ScreenWidth();
  const int height = device.ScreenHeight();
  Device_IsTab = IsTabletScreen(width, height, device.Dpi());

  globalCoolDownTimer.GlobalContext = this;

  curVersion = device.AppVersion();
  Device_Id = device.DeviceUniqueIdentifier();
  // Screen aspect relative to the target: 1920 by 1080 is about 1.78, which against a target of
  // 1.5 gives about 1.19. A zero height or target falls back to 1 instead of dividing by zero.
  aspectScaleable = height > 0 && _targetAspectRatio > 0.f
                        ? (static_cast<float>(width) / static_cast<float>(height)) / _targetAspectRatio
                        : 1.f;

  // The settings screen stores the inverse of its switches: 1 is off.
  hasCollision = tl::PlayerPrefs::GetInt(kEndlessLifeKey, 1) != 1;
  // An absent key reads as 1, so the mode is off until another value is stored.
  onlyBossMode = tl::PlayerPrefs::GetInt(kOnlyBossModeKey, 1) != 1;

  if (isOnBoarding) onBoardingStatus = OnBoardStatus::Release;
  // Only a starting value: GameDataManager::RetrieveData replaces it with the player's stored
  // side.
  playerDirection = 1;
  graphicsQualityLevel = QualityLevelForMemory(device.SystemMemorySize());

  if (OnResolutionChange.HasListeners()) OnResolutionChange.Raise(Device_IsTab);
}

void GameManager::OnDestroy() {
  // Both handlers capture `this`, so they must be detached before the hub is gone.
  sceneToggleSubscription.Reset();
  toggle3DSubscription.Reset();
  tl::ReleaseSingleton(instance, this);
}

void GameManager::SetInGameScore(float score) {
  inGameScore_ = score;
  OnScoreChangeEvent.Raise();
}

void GameManager::SetInGameCoinsCollected(int coins) {
  inGameCoinsCollected_ = coins;
  // Each call adds one point, whatever the new coin count is. ResetRun relies on setting the score
  // after calling this.
  inGameScore_ += 1.f;
  OnScoreChangeEvent.Raise();
  OnCoinCollectEvent.Raise();
}

void GameManager::SetInGameScoreMultiplier(int multiplier) {
  inGameScoreMultiplier_ = std::clamp(multiplier, kMinMultiplier, kMaxMultiplier);
  // The coin event also announces a multiplier change, so a listener must not count its calls as
  // coins.
  OnCoinCollectEvent.Raise();
}

bool GameManager::CountsThisFrame() const {
  const IScreensNavigator* screens = screensManager.Get();
  if (!screens || screens->currentScreen() != ScreenName::InGameUIScreen) return false;
  // Written as a negated comparison so that a NaN speed is rejected too; `playerSpeed <= 0` would
  // let it through.
  if (!(playerSpeed > 0.f)) return false;
  const ILevelDataView* level = levelDataManager.Get();
  if (!level) return false;  // no run world to count in
  const PlayerState state = level->GetPlayerState();
  if (state == PlayerState::INTRO || state == PlayerState::FALL) return false;
  return level->ObstacleMovmentCase() != MovmentCaseType::WAIT_FOR_RESPAWN;
}

void GameManager::Update() {
  // Raised before the check below, so listeners are called in menus and pauses as well, with the
  // speed left by the previous frame.
  OnUpdateEvent.Raise(playerSpeed);
  if (!CountsThisFrame()) return;

  const float dt = tl::Time::deltaTime();
  // Speed 10, a frame of 0.02 s and multiplier 3 add 0.6 points; the distance below grows by 0.2,
  // without the multiplier.
  SetInGameScore(inGameScore_ + playerSpeed * (dt * static_cast<float>(inGameScoreMultiplier_)));
  inGameRideTime += dt;
  inGameRideDistance += playerSpeed * dt;
  if (IMissionsTracker* tracker = missionsTracking.Get()) {
    // Passes the totals of the run so far, not this frame's step.
    tracker->CheckAndTrack_Distance_MissionData(MissionsType::Time, 0, inGameRideDistance, inGameRideTime);
  }
  // Raised after use, so this frame still counted at the old speed. The clamp also pulls a
  // starting speed outside the range into it on the first counted frame.
  playerSpeed = std::clamp(playerSpeed + dt * kSpeedGainPerSecond, kMinRunSpeed, kMaxRunSpeed);

  _inGameScoreMulTemp = MultiplierLevelForScore(inGameScore_, InGameScoreBonusMul);
  // Compared after clamping, so a level above the top does not raise the event every frame.
  if (std::clamp(_inGameScoreMulTemp, kMinMultiplier, kMaxMultiplier) != inGameScoreMultiplier_) {
    SetInGameScoreMultiplier(_inGameScoreMulTemp);
  }
}

// Goes through the setters so that listeners see the fresh values. playerSpeed is not touched:
// OnGameSceneEvent sets it for each kind of screen.
void GameManager::ResetRun() {
  hasShield = false;
  hasMagnet = false;
  hasFlyBoard = false;
  _inGameScoreMulTemp = 0;
  InGameXPGained = 0;
  SetInGameCoinsCollected(0);
  SetInGameScoreMultiplier(1);
  InGameScoreBonusMul = 1;
  // Must follow SetInGameCoinsCollected, which adds a point; the other way round a new run would
  // start with a score of 1.
  SetInGameScore(0.f);
  inGameRideTime = 0.f;
  inGameRideDistance = 0.f;
}

void GameManager::OnGameSceneEvent(ScreenLoadEnum value) {
  IScreensNavigator* screens = screensManager.Get();
  // A restart skips this block, so the landing objects and the loading screen stay as they are.
  if (value != ScreenLoadEnum::Restart) {
    const bool lobby = value == ScreenLoadEnum::MainMenu || value == ScreenLoadEnum::ProfileScreen;
    if (value == ScreenLoadEnum::Game || lobby) {
      if (tl::GameObject* ui = landingUIObjects.Get()) ui->SetActive(lobby);
      if (tl::GameObject* camera = landingCamera.Get()) camera->SetActive(lobby);
    }
    if (screens) screens->HideLoading();
  }

  // Done before the switch, so the in-game screen opens on cleared counters.
  ResetRun();

  IPopupPresenter* popup = popupManager.Get();
  switch (value) {
    case ScreenLoadEnum::MainMenu:
      playerSpeed = 1.f;
      if (popup) popup->ForceClosePopUp();
      if (screens) {
        screens->ShowScreen(ScreenName::MainMenu);
        // Comes after ShowScreen, so that the main menu does not replace a screen opened for a
        // pending link.
        screens->CheckForDeeplinks();
      }
      break;
    case ScreenLoadEnum::ProfileScreen:
      playerSpeed = 1.f;
      if (popup) popup->ForceClosePopUp();
      if (screens) screens->ShowScreen(ScreenName::ProfileScreen);
      break;
    case ScreenLoadEnum::Game:
    case ScreenLoadEnum::Restart: {
      for (const Upgrade& upgrade : upgrade_Powerup_Data) {
        // Upgrade ids count from 1 and slots from 0: id 1 fills slot 0, while id 0 gives -1 and is
        // skipped with a warning.
        const int slot = static_cast<int>(upgrade.id) - 1;
        if (slot < 0 || slot >= static_cast<int>(powerupCoolDownTime.size())) {
          tl::Log::Warn("Upgrade for unknown power-up ", static_cast<int>(upgrade.id), " ignored");
          continue;
        }
        powerupCoolDownTime[static_cast<std::size_t>(slot)] = upgrade.p_dur;
      }
      const int speedAttribute = GameDataManager::instance ? GameDataManager::instance->char_details.attr.speed : 0;
      // With incrementalSpeed 0.5, a speed attribute of 4 and defaultSpeed 10 the run starts at
      // 12. Without a data manager the attribute is 0 and defaultSpeed alone remains.
      playerSpeed = incrementalSpeed * static_cast<float>(speedAttribute) + static_cast<float>(defaultSpeed);
      if (popup) popup->ForceClosePopUp();
      if (screens) screens->ShowScreen(ScreenName::InGameUIScreen);
      break;
    }
  }
}

void GameManager::OnToggle3DContent(bool show) {
  const tl::Scene* active = tl::Engine::Current().scenes().GetActiveScene();
  // Outside the lobby scene the character is toggled; in the lobby, or with no active scene, the
  // landing set is. A missing presenter does not fall back to the landing set.
  if (active && active->buildIndex() != kLobbyBuildIndex) {
    if (ICharacterPresenter* presenter = selectedCharcMakerNAnim.Get()) presenter->ToggleCharacterOnPause(show);
  } else if (tl::GameObject* set = landingObjects.Get()) {
    set->SetActive(show);
  }
}

bool GameManager::HasEnoughCoins(int amount) const {
  // Without a data manager the answer is no, even for an amount of 0.
  return GameDataManager::instance && GameDataManager::instance->player_data().coin_balance >= amount;
}

bool GameManager::HasEnoughEnergy(int amount) const {
  return GameDataManager::instance && GameDataManager::instance->player_data().energy >= amount;
}

void GameManager::StartPlayer(std::function<void()> action) {
  if (tl::GameObject* set = landingObjects.Get()) set->SetActive(true);
  // The build may answer after the hub is destroyed, so the callbacks hold this reference and test
  // it instead of capturing `this`.
  tl::Ref<GameManager> self(this);
  auto onBuilt = [self, action](bool success) {
    GameManager* hub = self.Get();
    if (!hub) return;
    if (success) {
      hub->StartRoutine(hub->AfterCharacterBuilt(action));
      return;
    }
    if (IPopupPresenter* popup = hub->popupManager.Get()) {
      popup->ShowPopup("Something went wrong. Please retry again!", "Alert", "Quit", "", false,
                       [self] {
                         // Looked up again, because the hub may have gone while the popup was
                         // open.
                         if (GameManager* h = self.Get()) h->QuitApplication();
                       },
                       nullptr, nullptr, false);
    }
    if (IScreensNavigator* screens = hub->screensManager.Get()) screens->SetDeepLinkScreen(ScreenName::None);
  };
  ICharacterPresenter* presenter = selectedCharcMakerNAnim.Get();
  if (!presenter) {
    tl::Log::Error("No character presenter to build the selected character");
    // Takes the same path as a failed build, so the player gets the popup here too.
    onBuilt(false);
    return;
  }
  // Read at the time of the call, so char_details must be filled before StartPlayer runs.
  const CharDetails details = GameDataManager::instance ? GameDataManager::instance->char_details : CharDetails{};
  tl::GameObject* set = landingObjects.Get();
  presenter->CreatePlayer(details, set ? set->transform() : nullptr, onBuilt);
}

// `action` is taken by value because the routine outlives the call that starts it; a reference
// could dangle across the waits.
tl::Routine GameManager::AfterCharacterBuilt(std::function<void()> action) {
  // A reported success does not have to mean that the character object is there yet. The presenter
  // is fetched anew at each check, so one that disappears is not used.
  co_await tl::WaitUntil{[this] {
    ICharacterPresenter* presenter = selectedCharcMakerNAnim.Get();
    return presenter && presenter->characterObj() != nullptr;
  }};
  if (IScreensNavigator* screens = screensManager.Get()) screens->ShowScreen(ScreenName::MainMenu);
  // With no navigator this keeps waiting until one exists and shows the main menu.
  co_await tl::WaitUntil{[this] {
    IScreensNavigator* screens = screensManager.Get();
    return screens && screens->currentScreen() == ScreenName::MainMenu;
  }};
  IScreensNavigator* screens = screensManager.Get();
  if (screens) screens->HideLoading();
  // Attached once for the life of the hub: a later build must not double every scene event.
  if (!handlersAttached && screens) {
    // Set only when a navigator is there to subscribe to.
    handlersAttached = true;
    sceneToggleSubscription =
        screens->OnGameSceneToggleEvent().Subscribe([this](ScreenLoadEnum value) { OnGameSceneEvent(value); });
    toggle3DSubscription = Toggel3DObjectsEvent.Subscribe([this](bool show) { OnToggle3DContent(show); });
  }
  // Runs last, with the menu shown and the loading screen hidden, and after every successful
  // build, not just the first.
  if (action) action();
}

// The callback runs only on success. With no downloader, or after a failed download, it is not
// called, so a caller must not wait for it.
void GameManager::GetSpriteFromServer(const std::string& key, IImageDownloader::SpriteCallback callback, bool cache) {
  IImageDownloader* downloader = imageDownloader.Get();
  if (!downloader) {
    WarnMissingHook("GameManager::imageDownloader");
    return;
  }
  auto onDone = [callback](bool ok, std::shared_ptr<tl::Sprite> sprite) {
    if (ok && callback) callback(true, std::move(sprite));  // a failure leaves the caller's picture
  };
  StartRoutine(downloader->GetTextureRequest(PROFILE_SPRITES_URL + key, onDone, cache, 0.f));
}

void GameManager::LogAnalyticsEvent(const std::string& eventName, const std::string& paramName,
                                    const std::string& value) {
  tl::Analytics::LogEvent(eventName, paramName, value);
}

void GameManager::AddReferralsToTheList(const std::string& key, const std::string& value) {
  if (!dynamicReferrals) dynamicReferrals.emplace();
  // Cleared first, so a key other than "refer" leaves None and ends at the check below.
  _screenName = ScreenName::None;
  if (key == "refer") {
    // If "A1" is pending and "B2" arrives, "B2" is dropped; a new code is accepted once
    // CheckAndGetDeeplinkCode has taken "A1".
    dynamicReferrals->try_emplace(ScreenName::ShareScreen, value);  // the first pending code is kept
    _screenName = ScreenName::ShareScreen;
  }
  IScreensNavigator* screens = screensManager.Get();
  const ScreenName current = screens ? screens->currentScreen() : ScreenName::None;
  tl::Log::Info(ToString(_screenName), " CUR SCREEN ::: ", ToString(current));

  const bool loggedIn = GameDataManager::instance && !GameDataManager::instance->Token().empty();
  // Returning here loses nothing, as the code is already stored for later.
  if (_screenName == ScreenName::None || !screens || !loggedIn) return;
  switch (current) {
    case ScreenName::None:
    case ScreenName::LoginScreen:
    case ScreenName::PauseScreen:
    case ScreenName::InGameUIScreen:
      return;  // the code waits for the next main menu
    case ScreenName::ResultScreen:
      if (IResultScreenActions* result = resultScreen.Get()) result->OnExitBtnClick();
      return;
    default:
      screens->DeepLinkWhenAppIsOpen(_screenName);
  }
}

// Hands a pending code out once: it is removed as it is returned, so a second call gives false and
// an empty `code`.
bool GameManager::CheckAndGetDeeplinkCode(ScreenName screen, std::string& code) {
  code.clear();
  if (!dynamicReferrals) return false;
  auto it = dynamicReferrals->find(screen);
  if (it == dynamicReferrals->end()) return false;
  // Moved out before the erase, which invalidates the iterator.
  code = std::move(it->second);
  dynamicReferrals->erase(it);
  return true;
}

// Every call counts as a launch: a stored 2 becomes 3 and is written back. Call it once per start,
// before the ShowReviewPopUp methods, which use these counters.
void GameManager::InitializeReviewInfo() {
  winCount = tl::PlayerPrefs::GetInt(kWinCountKey, 0);
  shouldAskForReview = tl::PlayerPrefs::GetInt(kShouldAskForReviewKey, 1);
  appLaunchCount = tl::PlayerPrefs::GetInt(kLaunchCountKey, 0) + 1;
  tl::PlayerPrefs::SetInt(kLaunchCountKey, appLaunchCount);
}

bool GameManager::ReviewWanted() {
  // A player who rated, or asked not to be asked again, has this key at 0.
  shouldAskForReview = tl::PlayerPrefs::GetInt(kShouldAskForReviewKey, shouldAskForReview);
  return shouldAskForReview == 1;
}

void GameManager::ShowReviewPopUpForAppLaunch() {
  if (!ReviewWanted()) return;
  // Asks from the third launch on, for players with at most two wins; with three or more,
  // ShowReviewPopUp is the one that asks.
  if (appLaunchCount > 2 && winCount <= 2) {
    appLaunchCount = 0;
    winCount = 0;
    // Cleared before the prompt appears, so the counting starts over even if the routine then
    // shows nothing.
    tl::PlayerPrefs::SetInt(kLaunchCountKey, 0);
    tl::PlayerPrefs::SetInt(kWinCountKey, 0);
    StartRoutine(ReviewPromptRoutine());
  }
}

void GameManager::ShowReviewPopUp() {
  tl::Log::Info("WinCount ", winCount);
  if (!ReviewWanted()) return;
  if (winCount > 2) {
    // Only the wins start over here; the launch count goes on.
    winCount = 0;
    tl::PlayerPrefs::SetInt(kWinCountKey, 0);
    StartRoutine(ReviewPromptRoutine());
  }
}

tl::Routine GameManager::ReviewPromptRoutine() {
  co_await tl::WaitForSeconds{kReviewPromptDelaySeconds};
  IScreensNavigator* screens = screensManager.Get();
  // Checked after the delay, since the screen may have changed meanwhile; a rating screen already
  // open is not shown twice.
  if (!screens || screens->currentScreen() == ScreenName::RateUsNowScreen) co_return;
  tl::Log::Info("RateUsScreen");
  screens->ShowScreen(ScreenName::RateUsNowScreen);
}

void GameManager::QuitApplication() { tl::AppHost::Current().Quit(); }
