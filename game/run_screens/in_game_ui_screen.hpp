#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/tween/sequence.hpp"
#include "engine/tween/tween.hpp"
#include "game/common/pickup_types.hpp"
#include "game/common/player_state.hpp"
#include "game/frame/hub_interfaces.hpp"
#include "game/run_screens/power_up_icon_set.hpp"
#include "game/screens/screen_base.hpp"

namespace tl {
class GameObject;
class RectTransform;
class Slider;
class Text;
class UiImage;
}  // namespace tl
class CustomButton;
class WordHuntContainer;
struct ResponseData;
namespace tl {
struct Sprite;
}  // namespace tl

/// The stamina and continue rules of a run, apart from the screen so they can be checked alone.
struct RunHudRules {
  static constexpr int kInitialMinutes = 30;         // stamina budget before the character's stamina
  static constexpr float kMinOfferDistance = 500.f;  // world units a run must pass to be offered a continue

  /// The stamina budget in minutes: 30 + stamina × 6 / 10 (whole numbers), at least 1, so a
  /// character with a negative stamina cannot divide by zero.
  static int EligibleMinutes(int stamina);
  /// The character's energy worn down by the ride: round(left / budget × energy at the start),
  /// never below 0 once the ride has outlasted the budget.
  static int WornEnergy(int budgetSeconds, float rideTime, int startEnergy);
  /// A continue is offered once per run, to a character with energy left, past 500 units.
  static bool OffersContinue(int respawnCount, int energy, float rideDistance);
};

/// The head-up display of a run (`ScreenName::InGameUIScreen`): score, multiplier, coins, distance,
/// stamina and power-up timers; on a wipe-out the continue offer paid with energy cans (the server
/// takes the cans first), the respawn with its 3-2-1-"GO" countdown, or the time-out to the result
/// screen; the pause button.
class InGameUIScreen : public Screen_Base, public IRunHud {
 public:
  // Tunables.
  static constexpr float kPanelSeconds = 0.5f;
  static constexpr float kPowerUpShowDelay = 0.1f;   // s after the pickup
  static constexpr float kTimeOutDelay = 1.5f;       // s after a fall without an offer
  static constexpr float kFadeDelay = 0.8f;          // s from the time-out to the fade
  static constexpr float kOfferDelay = 1.f;          // s from the fall to the offer
  static constexpr float kOfferSettle = 0.5f;        // s from the offer to the respawn wait
  static constexpr float kRingDelay = 0.5f;
  static constexpr float kRingSeconds = 2.5f;        // s the player has to decide
  static constexpr float kPanelSlideSeconds = 1.f;
  static constexpr float kRespawnSwitchDelay = 0.2f;
  static constexpr float kPauseAfterRide = 1.5f;     // s of ride before the back key may pause
  static constexpr float kLowStaminaImpulse = 0.1f;  // the surfer's force factor without stamina
  static constexpr int kDeductTimeOut = 10;          // s
  static constexpr const char* kRanOutOfStamina = "Ran Out of Stamina";
  static constexpr const char* kDefaultGameOverText = "You have been wiped out!";

  // Scene-wired views.
  tl::Ref<tl::Text> scoreTxt, multiplierTxt, coinsTxt, distanceTxt, longestDistanceTxt;
  tl::Ref<tl::Slider> staminaSlider;
  tl::Ref<tl::UiImage> staminaWarning, playerPic;
  tl::Ref<tl::RectTransform> topPanel, controlPanel, powerUpPanel, stuntPanel, wordHuntPanel;
  /// The score side of the top bar; it comes and goes with `topPanel`.
  tl::Ref<tl::RectTransform> infoPanel;
  /// The first-run tutorial's parent, hidden on a fall.
  tl::Ref<tl::GameObject> tutorialOverlay;
  /// The four power-up icons (magnet, shield, multiplier, fly board) and their fill images.
  std::vector<tl::Ref<tl::RectTransform>> powerUpIcons;
  std::vector<tl::Ref<tl::UiImage>> powerUpFills;
  PowerUpIconSet powerUps{powerUpIcons, powerUpFills};
  // The game-end panel.
  tl::Ref<tl::GameObject> gameEndPanel;
  tl::Ref<tl::RectTransform> gameEndBody, gameEndWallet;
  tl::Ref<tl::UiImage> ringFill, priceIcon, characterPic, gameEndRootImage;
  tl::Ref<tl::Text> gameEndMsgTxt, priceTxt, coinTotalTxt, canTotalTxt;
  tl::Ref<CustomButton> watchAdBtn, continueBtn, pauseBtn;
  tl::Ref<WordHuntContainer> wordHuntStrip;
  std::string energyIcon = "energyIcon";
  std::vector<std::string> characterPics;  ///< male, female

  // State.
  int countDown = 3;
  bool isGamePaused = false;
  int eligibleTime = 0;       // min
  int temp_eligibleTime = 0;  // s
  int curEnergy = 0;
  int energy = 0;
  float remainingTime = 0.f;
  float rem_Time = 0.f;
  bool hasLowEnergySettings = false;
  bool isFinalGameOver = false;

  static void Describe(tl::FieldSet<InGameUIScreen>& f);

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Show() override;
  void ShowAgain(ScreenName prevScreen) override;
  void Hide(std::function<void()> OnAnimComplete) override;
  void DeviceBack() override;

  void OnPauseBtnClick();
  void SetShieldDisable() override;
  void ShowGameEndPopup(const std::string& message, const std::string& price, const std::string& icon);
  void ToggleGameEndPopupBtns(bool watchAd, bool canContinue);
  void CloseGameEndPopUp();
  void OnContinueBtnClick();
  void OnWatchAdBtnClick();
  /// RETRY of the tutorial's wipe-out popup: a new run, in which the tutorial starts again.
  void OnTutorialRetry();

  /// A countdown (respawn or resume) is running; the run cannot be paused meanwhile.
  bool CountdownRunning() const { return countdownRunning_; }

 private:
  void OnScoreChange();
  void OnCoinCollect();
  void OnPlayerState(PlayerState state);
  void OnPowerUpCollect(PowerUpType type);
  void OnUpdate(float speed);
  void PanelsIn();
  void PanelsOut();
  void TimeOut();
  void OnDeductReply(const ResponseData& response, int price);
  void StartCountdown(std::function<void()> completion);
  tl::Routine OfferRoutine();
  tl::Routine TimeOutAfter(float seconds);
  tl::Routine CountdownRoutine(std::function<void()> completion);
  tl::Routine RespawnRoutine();
  tl::Routine ShowIconAfter(int index, float seconds);

  tl::Sequence lowEnergySeq_;
  tl::Tween ringTween_;
  tl::RoutineHandle watchAdCoroutine_, countDownCoroutine_, timeOutCoroutine_;
  bool countdownRunning_ = false;
  bool deducting_ = false;
  std::vector<tl::Subscription> subscriptions_;
  std::vector<tl::Subscription> buttonSubscriptions_;
  std::shared_ptr<tl::Sprite> playerPicSprite_;  // the downloaded picture lives as long as its sprite
};
