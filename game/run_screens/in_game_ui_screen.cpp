/*
 * Runs the HUD during a run and the steps that follow a fall. While the player surfs,
 * GameManager's events refresh the texts, the stamina and the power-up icons. A fall slides the
 * panels out and leads either straight to TimeOut and the result screen or to an offer to
 * continue, whose filling ring is its time limit. Continuing is paid through the server, then
 * RespawnRoutine puts the surfer back behind a fade. Resuming from pause and respawning share one
 * countdown, and countdownRunning_ keeps a new pause out while it runs.
 */
#include "game/run_screens/in_game_ui_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/platform/log.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/spawn_objects.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/net/response_data.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/run_screens/run_screen_services.hpp"
#include "game/run_screens/run_start.hpp"
#include "game/run_screens/word_hunt_container.hpp"
#include "game/screens/cross_fade_loading.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(InGameUIScreen);

namespace {

using Quillmere::AudioPooling::AudioManager;
using Quillmere::AudioPooling::SoundType;

constexpr int kEnergyCanCategory = 3;  // the mini store's energy-can page

void LogEvent(const std::string& name, const std::string& param, const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent(name, param, value);
}

// Null when there is no GameManager or when the object it holds is of another type; each caller
// tests for that.
PlayerStateMachine* Surfer() {
  GameManager* hub = GameManager::instance;
  return hub ? dynamic_cast<PlayerStateMachine*>(hub->playerStateMachine.Get()) : nullptr;
}

// A kinematic body is not moved by gravity or forces. OnDeductReply holds the surfer this way once
// the continue is paid, and the end of the respawn countdown makes the body dynamic again.
void SetSurferKinematic(bool kinematic) {
  PlayerStateMachine* surfer = Surfer();
  tl::Rigidbody2D* body = surfer ? surfer->gameObject()->GetComponent<tl::Rigidbody2D>() : nullptr;
  if (body) body->SetBodyType(kinematic ? tl::RigidbodyType2D::Kinematic : tl::RigidbodyType2D::Dynamic);
}

std::string TextOf(const nlohmann::json& reply, const char* key) {
  const auto it = reply.is_object() ? reply.find(key) : reply.end();
  return reply.is_object() && it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// `digits` is a minimum width: 42 with 5 digits gives "00042", while 123456 keeps all six of its
// digits.
std::string Padded(int value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  return text;
}

CharDetails* Character() { return GameDataManager::instance ? &GameDataManager::instance->char_details : nullptr; }

}  // namespace

// --- Rules.

int RunHudRules::EligibleMinutes(int stamina) { return std::max(1, kInitialMinutes + stamina * 6 / 10); }

// The energy left is the starting energy times the share of the time budget still unused. With 600
// s, a ride of 150.4 s and 80 energy, 450 s are left, so 0.75 of 80 gives 60. A ride beyond the
// budget stops at 0, and an empty budget returns early because it would be the divisor.
int RunHudRules::WornEnergy(int budgetSeconds, float rideTime, int startEnergy) {
  if (budgetSeconds <= 0) return 0;
  const float left = static_cast<float>(budgetSeconds) - std::round(rideTime);
  return std::max(0, static_cast<int>(std::lround(left / static_cast<float>(budgetSeconds) * startEnergy)));
}

// A continue is offered only to a surfer who has not respawned yet, still has energy and has
// ridden farther than the minimum; exactly the minimum is not enough.
bool RunHudRules::OffersContinue(int respawnCount, int energy, float rideDistance) {
  return respawnCount <= 0 && energy > 0 && rideDistance > kMinOfferDistance;
}

// --- The screen.

void InGameUIScreen::Describe(tl::FieldSet<InGameUIScreen>& f) {
  DescribeScreen(f);
  f.Ref("scoreTxt", &InGameUIScreen::scoreTxt)
      .Ref("multiplierTxt", &InGameUIScreen::multiplierTxt)
      .Ref("coinsTxt", &InGameUIScreen::coinsTxt)
      .Ref("distanceTxt", &InGameUIScreen::distanceTxt)
      .Ref("longestDistanceTxt", &InGameUIScreen::longestDistanceTxt)
      .Ref("staminaSlider", &InGameUIScreen::staminaSlider)
      .Ref("staminaWarning", &InGameUIScreen::staminaWarning)
      .Ref("playerPic", &InGameUIScreen::playerPic)
      .Ref("topPanel", &InGameUIScreen::topPanel)
      .Ref("infoPanel", &InGameUIScreen::infoPanel)
      .Ref("tutorialOverlay", &InGameUIScreen::tutorialOverlay)
      .Ref("controlPanel", &InGameUIScreen::controlPanel)
      .Ref("powerUpPanel", &InGameUIScreen::powerUpPanel)
      .Ref("stuntPanel", &InGameUIScreen::stuntPanel)
      .Ref("wordHuntPanel", &InGameUIScreen::wordHuntPanel)
      .Refs("powerUpIcons", &InGameUIScreen::powerUpIcons)
      .Refs("powerUpFills", &InGameUIScreen::powerUpFills)
      .Ref("gameEndPanel", &InGameUIScreen::gameEndPanel)
      .Ref("gameEndBody", &InGameUIScreen::gameEndBody)
      .Ref("gameEndWallet", &InGameUIScreen::gameEndWallet)
      .Ref("ringFill", &InGameUIScreen::ringFill)
      .Ref("priceIcon", &InGameUIScreen::priceIcon)
      .Ref("characterPic", &InGameUIScreen::characterPic)
      .Ref("gameEndRootImage", &InGameUIScreen::gameEndRootImage)
      .Ref("gameEndMsgTxt", &InGameUIScreen::gameEndMsgTxt)
      .Ref("priceTxt", &InGameUIScreen::priceTxt)
      .Ref("coinTotalTxt", &InGameUIScreen::coinTotalTxt)
      .Ref("canTotalTxt", &InGameUIScreen::canTotalTxt)
      .Ref("watchAdBtn", &InGameUIScreen::watchAdBtn)
      .Ref("continueBtn", &InGameUIScreen::continueBtn)
      .Ref("pauseBtn", &InGameUIScreen::pauseBtn)
      .Ref("wordHuntStrip", &InGameUIScreen::wordHuntStrip)
      .Asset("energyIcon", &InGameUIScreen::energyIcon)
      .Asset("characterPics", &InGameUIScreen::characterPics);
}

void InGameUIScreen::Awake() {
  Screen_Base::Awake();
  if (GameManager* hub = GameManager::instance) hub->runHud.Set(this, gameObject());
  const auto listen = [this](const tl::Ref<CustomButton>& button, std::function<void()> handler) {
    // The subscriptions to the buttons have their own list, because OnDisable clears the other one
    // and the buttons are wired only in Awake.
    if (CustomButton* b = button.Get()) buttonSubscriptions_.push_back(b->onClick.Subscribe(std::move(handler)));
  };
  tl::Ref<InGameUIScreen> self(this);
  listen(pauseBtn, [self] { if (self) self->OnPauseBtnClick(); });
  listen(continueBtn, [self] {
    if (self) {
      // The ring is the offer's clock. It stops before the payment starts, so the run cannot end
      // while the server is still answering; OnDeductReply lets it go on if the payment is
      // refused.
      self->ringTween_.Pause();
      self->OnContinueBtnClick();
    }
  });
  listen(watchAdBtn, [self] {
    if (self) {
      self->ringTween_.Pause();
      self->OnWatchAdBtnClick();
    }
  });
}

void InGameUIScreen::Start() {
  powerUps.Park();
  const CharDetails* c = Character();
  // EligibleMinutes never gives less than 1, so the budget in seconds on the next line is at least
  // 60 and can be used as a divisor.
  eligibleTime = RunHudRules::EligibleMinutes(c ? c->attr.stamina : 0);
  temp_eligibleTime = eligibleTime * 60;
  // curEnergy keeps the energy the run began with. OnUpdate works out the current value from it
  // each time; starting from the already worn value would wear the energy down again and again.
  curEnergy = c ? c->attr.energy : 0;
  energy = curEnergy;
  if (gameEndPanel) gameEndPanel->SetActive(false);
  if (staminaWarning) staminaWarning->color.a = 0.f;
}

// These handlers capture `this` directly and have no Ref to test, so they may only exist while the
// screen is enabled; OnDisable drops them all.
void InGameUIScreen::OnEnable() {
  subscriptions_.push_back(GameManager::OnScoreChangeEvent.Subscribe([this] { OnScoreChange(); }));
  subscriptions_.push_back(GameManager::OnCoinCollectEvent.Subscribe([this] { OnCoinCollect(); }));
  subscriptions_.push_back(GameManager::OnPlayerStateEvent.Subscribe([this](PlayerState s) { OnPlayerState(s); }));
  subscriptions_.push_back(GameManager::OnPowerUpCollectEvent.Subscribe([this](PowerUpType t) { OnPowerUpCollect(t); }));
  subscriptions_.push_back(GameManager::OnUpdateEvent.Subscribe([this](float speed) { OnUpdate(speed); }));
}

void InGameUIScreen::OnDisable() { subscriptions_.clear(); }

void InGameUIScreen::OnDestroy() {
  // Another HUD may have registered itself by now, so the entry is cleared only if it is still
  // this one.
  if (GameManager* hub = GameManager::instance; hub && hub->runHud.Get() == this) hub->runHud.Clear();
  powerUps.Kill();
  lowEnergySeq_.Kill();
  ringTween_.Kill();
  Screen_Base::OnDestroy();
}

void InGameUIScreen::Show() {
  GameManager* hub = GameManager::instance;
  if (longestDistanceTxt && hub) longestDistanceTxt->text = std::to_string(hub->longestSurf) + "M";
  if (const CharDetails* c = Character(); c && hub && !c->pic_url.empty()) {
    tl::Ref<InGameUIScreen> self(this);
    hub->GetSpriteFromServer(
        c->pic_url,
        [self](bool ok, std::shared_ptr<tl::Sprite> sprite) {
          InGameUIScreen* hud = self.Get();
          tl::UiImage* picture = hud ? hud->playerPic.Get() : nullptr;
          // The picture arrives later, perhaps after the HUD has gone. A failed download leaves
          // the present picture in place, and the HUD keeps its own share of the sprite for as
          // long as it shows it.
          if (!ok || !sprite || !picture) return;
          hud->playerPicSprite_ = std::move(sprite);
          picture->sprite = *hud->playerPicSprite_;
          picture->color = tl::Color::White();
        },
        true);
  }
  Screen_Base::Show();
  if (scoreTxt) scoreTxt->text = "00000";
  if (multiplierTxt) multiplierTxt->text = "1x";
  if (WordHuntContainer* strip = wordHuntStrip.Get()) strip->StartWordHuntUIData();
  if (controlPanel && hub) {
    const glm::vec2 at = controlPanel->anchoredPosition();
    // PanelsIn and PanelsOut move this panel in y alone, so the side chosen here from the player's
    // direction isn't changed by them.
    controlPanel->SetAnchoredPosition({hub->playerDirection == 1 ? 0.f : 1200.f, at.y});
  }
}

void InGameUIScreen::ShowAgain(ScreenName prevScreen) {
  Screen_Base::ShowAgain(prevScreen);
  if (!isGamePaused) return;
  // The toast has to be open first, because CountdownRoutine only changes the text of one that is
  // already there.
  if (PopupManager* popup = PopupManager::instance) popup->ShowToastInGame(std::to_string(countDown));
  StopRoutine(countDownCoroutine_);
  // Resume waits for the ad to close before counting down.
  tl::Ref<InGameUIScreen> self(this);
  RunScreenServices::Ads().ShowInterstitialAd([self] {
    if (self) self->StartCountdown(nullptr);
  });
}

void InGameUIScreen::Hide(std::function<void()> OnAnimComplete) {
  // Without this, a later ShowAgain would take the game for paused and start a resume countdown.
  isGamePaused = false;
  Screen_Base::Hide(std::move(OnAnimComplete));
}

void InGameUIScreen::DeviceBack() {
  GameManager* hub = GameManager::instance;
  const float ride = hub ? hub->inGameRideTime : 0.f;
  const ILevelDataView* level = hub ? hub->levelDataManager.Get() : nullptr;
  // With no level data the state counts as INTRO, which the test below refuses, so the back key
  // cannot pause a run that isn't there.
  const PlayerState state = level ? level->GetPlayerState() : PlayerState::INTRO;
  tl::Log::Info("HUD back key: ride ", ride, " s, state ", static_cast<int>(state), ", paused ", isGamePaused);
  // The tutorial drives the run itself and has no pause.
  if (hub && hub->TutorialGuidesRun()) return;
  if (ride >= kPauseAfterRide && state != PlayerState::FALL && state != PlayerState::INTRO && !isGamePaused) {
    OnPauseBtnClick();
  }
}

void InGameUIScreen::OnPauseBtnClick() {
  // A running countdown owns the time scale; pausing now would leave the run frozen after it. The
  // tutorial sets the time scale itself, so a pause there would fight it.
  if (countdownRunning_ || isGamePaused) return;
  if (GameManager* hub = GameManager::instance; hub && hub->TutorialGuidesRun()) return;
  // ShowAgain reads this flag when the player comes back from the pause screen; only if it is set
  // does it start the countdown that restores the time scale.
  isGamePaused = true;
  tl::Time::SetTimeScale(0.f);
  if (ScreensManager* nav = ScreensManager::instance) nav->ShowScreen(ScreenName::PauseScreen);
}

// --- Texts, stamina, power-ups.

void InGameUIScreen::OnScoreChange() {
  const GameManager* hub = GameManager::instance;
  if (scoreTxt && hub) scoreTxt->text = Padded(static_cast<int>(std::lround(hub->InGameScore())), 5);
}

void InGameUIScreen::OnCoinCollect() {
  const GameManager* hub = GameManager::instance;
  if (!hub) return;
  if (coinsTxt) coinsTxt->text = Padded(hub->InGameCoinsCollected(), 2);
  if (multiplierTxt) multiplierTxt->text = std::to_string(hub->InGameScoreMultiplier()) + "x";
}

void InGameUIScreen::OnUpdate(float) {
  GameManager* hub = GameManager::instance;
  // An update that comes before Start finds no budget yet and is skipped, which also keeps the
  // division for the slider below from a zero.
  if (!hub || temp_eligibleTime <= 0) return;
  remainingTime = static_cast<float>(temp_eligibleTime) - std::round(hub->inGameRideTime);
  energy = RunHudRules::WornEnergy(temp_eligibleTime, hub->inGameRideTime, curEnergy);
  // The worn value goes into the shared character details, and these are what OnPlayerState and
  // the continue button look at: a surfer who has used up all the energy gets no offer to
  // continue.
  if (CharDetails* c = Character()) c->attr.energy = energy;
  if (distanceTxt) distanceTxt->text = std::to_string(static_cast<int>(std::lround(hub->inGameRideDistance))) + "M";
  // Once stamina has run out, the part below is skipped for good. rem_Time therefore stays at or
  // below zero, and OfferRoutine uses that to choose its message. Distance and energy above are
  // still updated.
  if (hasLowEnergySettings) return;
  rem_Time = static_cast<float>(hub->eligileSurfTime) - hub->inGameRideTime;
  // The slider runs from 100 down to 0: with 600 s for both the surf time and the budget, a ride
  // of 150 s leaves 450 s and sets it to 75.
  if (staminaSlider) staminaSlider->SetValue(rem_Time * 100.f / static_cast<float>(temp_eligibleTime));
  if (rem_Time <= 0.f) {
    hasLowEnergySettings = true;
    if (PlayerStateMachine* surfer = Surfer()) surfer->SetImpulseValue(kLowStaminaImpulse);
    if (staminaWarning) {
      // The warning breathes between 0.3 and 0.6 alpha in steps of one second. It is kept in a
      // member so that OnDestroy can stop it before the image goes.
      lowEnergySeq_ = tl::Tweens::NewSequence();
      lowEnergySeq_.Append(tl::DOFade(staminaWarning.Get(), 0.3f, 1.f))
          .Append(tl::DOFade(staminaWarning.Get(), 0.6f, 1.f))
          .Append(tl::DOFade(staminaWarning.Get(), 0.3f, 1.f))
          .SetLoops(-1);
    }
  }
}

void InGameUIScreen::OnPowerUpCollect(PowerUpType type) {
  const int index = PowerUpIconSet::IndexOf(type);
  // A type without an icon has a negative index and is left out. The icon itself appears a little
  // later, from ShowIconAfter.
  if (index >= 0) StartRoutine(ShowIconAfter(index, kPowerUpShowDelay));
}

tl::Routine InGameUIScreen::ShowIconAfter(int index, float seconds) {
  co_await tl::WaitForSeconds(seconds);
  if (powerUpPanel) powerUps.Show(index);
}

void InGameUIScreen::SetShieldDisable() { powerUps.End(PowerUpIconSet::IndexOf(PowerUpType::SHIELD)); }

// --- Falls and surfing.

void InGameUIScreen::PanelsIn() {
  // The unscaled tweens run on real time, so these panels slide in even while the time scale is
  // zero.
  if (topPanel) tl::DOAnchorPosY(topPanel.Get(), -175.f, kPanelSeconds).SetUnscaled();
  if (infoPanel) tl::DOAnchorPosY(infoPanel.Get(), -175.f, kPanelSeconds).SetUnscaled();
  if (stuntPanel) tl::DOAnchorPosX(stuntPanel.Get(), 82.f, kPanelSeconds).SetUnscaled();
  if (controlPanel) tl::DOAnchorPosY(controlPanel.Get(), 150.f, 0.2f);
  if (powerUpPanel) tl::DOAnchorPosX(powerUpPanel.Get(), 30.f, kPanelSeconds);
  if (wordHuntPanel) tl::DOAnchorPosY(wordHuntPanel.Get(), 0.f, kPanelSeconds);
}

void InGameUIScreen::PanelsOut() {
  if (topPanel) tl::DOAnchorPosY(topPanel.Get(), 175.f, kPanelSeconds);
  if (infoPanel) tl::DOAnchorPosY(infoPanel.Get(), 175.f, kPanelSeconds);
  if (controlPanel) tl::DOAnchorPosY(controlPanel.Get(), -300.f, kPanelSeconds);
  if (powerUpPanel) tl::DOAnchorPosX(powerUpPanel.Get(), -200.f, kPanelSeconds);
  if (stuntPanel) tl::DOAnchorPosX(stuntPanel.Get(), -150.f, kPanelSeconds);
  if (wordHuntPanel) tl::DOAnchorPosY(wordHuntPanel.Get(), 250.f, kPanelSeconds);
}

void InGameUIScreen::OnPlayerState(PlayerState state) {
  if (state == PlayerState::SURF) {
    PanelsIn();
    return;
  }
  if (state != PlayerState::FALL) return;
  // A fall can cut a countdown short. The stopped routine no longer reaches its last lines, so its
  // flag is cleared here; if it stayed set, OnPauseBtnClick would refuse each later pause.
  StopRoutine(countDownCoroutine_);
  countdownRunning_ = false;
  PanelsOut();
  if (tutorialOverlay) tutorialOverlay->SetActive(false);
  GameManager* hub = GameManager::instance;
  if (!hub) return;
  if (hub->TutorialGuidesRun()) {
    // The tutorial's own retry starts its run again.
    if (PopupManager* popup = PopupManager::instance) {
      tl::Ref<InGameUIScreen> self(this);
      popup->ShowPopup("You have been Wiped out", "Game Over", "RETRY", "", false,
                       [self] { if (self) self->OnTutorialRetry(); }, nullptr, nullptr, true);
    }
    return;
  }
  hub->fallcount += 1;
  const PlayerStateMachine* surfer = Surfer();
  const CharDetails* c = Character();
  // The energy tested here is the value OnUpdate has worn down during the ride, not the one the
  // run began with. Without a surfer or a character the arguments fall back to 0, and no energy
  // means no offer.
  if (RunHudRules::OffersContinue(surfer ? surfer->respawnCount : 0, c ? c->attr.energy : 0, hub->inGameRideDistance)) {
    hub->fallcount = 0;
    watchAdCoroutine_ = StartRoutine(OfferRoutine());
  } else {
    // OfferRoutine, which hides the fallen surfer, doesn't run on this path. The false flag tells
    // TimeOut to hide the surfer itself.
    isFinalGameOver = false;
    timeOutCoroutine_ = StartRoutine(TimeOutAfter(kTimeOutDelay));
  }
}

void InGameUIScreen::OnTutorialRetry() {
  tl::Ref<InGameUIScreen> self(this);
  // The first callback asks for the run again, the second gives up and goes back, and the third
  // restarts the game. The third needs no `self`, as it works only through the global managers.
  RunStart::RequestRun([self] { if (self) self->OnTutorialRetry(); },
                       [self] {
                         if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
                         if (self) self->DeviceBack();
                       },
                       [](const nlohmann::json&) {
                         // The tutorial changes the time scale during its run, so normal speed is
                         // restored before the game is started again.
                         tl::Time::SetTimeScale(1.f);
                         if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent("gameplay", "pause", "restart");
                         if (ScreensManager* n = ScreensManager::instance) n->RestartGamePlay();
                       });
  RunStart::CharacterToLobby();
}

tl::Routine InGameUIScreen::OfferRoutine() {
  co_await tl::WaitForSeconds(kOfferDelay);
  GameManager* hub = GameManager::instance;
  if (!hub) co_return;
  if (PlayerStateMachine* surfer = Surfer()) surfer->HideCharacterOnFall();
  // Running out of stamina replaces whatever cause the hub holds. OnUpdate leaves rem_Time at or
  // below zero from that moment on, so the test still holds after the wait.
  if (rem_Time <= 0.f) hub->gameOverText = kRanOutOfStamina;
  ShowGameEndPopup(hub->gameOverText, std::to_string(hub->respawn_energyCan_count), energyIcon);
  LogEvent("wiped_out", "wipeout", "shown");
  if (AudioManager* audio = AudioManager::Instance()) audio->GetSfx().PlaySFX(SoundType::TimeOverInGameOver);
  co_await tl::WaitForSeconds(kOfferSettle);
  // The cause belongs to this one fall. It goes back to the default after the popup has copied it,
  // so that the next fall doesn't show it again.
  hub->gameOverText = kDefaultGameOverText;
  if (LevelDataManager* level = LevelDataManager::Instance) {
    level->ChangeMovement(MovmentCaseType::WAIT_FOR_RESPAWN, MovementCause::WipeOut);
  }
  // From here on the surfer is known to be hidden, so TimeOut can leave that step out.
  isFinalGameOver = true;
}

void InGameUIScreen::ShowGameEndPopup(const std::string& message, const std::string& price, const std::string& icon) {
  if (!gameEndPanel) return;
  // A ring left over from an earlier offer would reach its end and call TimeOut in the middle of
  // this one.
  ringTween_.Kill();
  if (ringFill) ringFill->SetFillAmount(0.f);
  gameEndPanel->SetActive(true);
  if (gameEndBody) {
    const glm::vec2 at = gameEndBody->anchoredPosition();
    // The body is lifted 1000 units above its resting place and then slides back to the height
    // read just before; the wallet below does the same from 200 units.
    gameEndBody->SetAnchoredPosition({at.x, at.y + 1000.f});
    tl::DOAnchorPosY(gameEndBody.Get(), at.y, kPanelSlideSeconds).SetEase(tl::Ease::InOutBack);
  }
  if (gameEndWallet) {
    const glm::vec2 at = gameEndWallet->anchoredPosition();
    gameEndWallet->SetAnchoredPosition({at.x, at.y + 200.f});
    tl::DOAnchorPosY(gameEndWallet.Get(), at.y, kPanelSlideSeconds).SetEase(tl::Ease::InOutBack);
  }
  if (const GameDataManager* data = GameDataManager::instance) {
    if (coinTotalTxt) coinTotalTxt->text = std::to_string(data->player_data().coin_balance);
    if (canTotalTxt) canTotalTxt->text = std::to_string(data->player_data().energy);
  }
  // An empty key leaves the icon the image already has.
  if (priceIcon && !icon.empty()) priceIcon->SetSpriteKey(icon);
  if (priceTxt) priceTxt->text = price;
  if (gameEndMsgTxt) gameEndMsgTxt->text = message;
  if (ringFill) {
    tl::Ref<InGameUIScreen> self(this);
    // The ring is more than decoration: if the player does nothing, its completion ends the run
    // after the delay and the fill time together.
    ringTween_ = tl::DOFillAmount(ringFill.Get(), 1.f, kRingSeconds).SetDelay(kRingDelay).SetEase(tl::Ease::Linear)
                     .OnComplete([self] {
                       if (self) self->TimeOut();
                     });
  }
  const CharDetails* c = Character();
  ToggleGameEndPopupBtns(false, c && c->attr.energy > 0);
  // A gender of 1 takes the first picture; any other value, or no character at all, takes the
  // second. With fewer than two pictures the image isn't touched.
  if (characterPic && characterPics.size() >= 2) characterPic->SetSpriteKey(characterPics[c && c->gender == 1 ? 0 : 1]);
  deducting_ = false;
}

void InGameUIScreen::ToggleGameEndPopupBtns(bool watchAd, bool canContinue) {
  if (watchAdBtn) watchAdBtn->SetInteractable(watchAd);
  if (continueBtn) continueBtn->SetInteractable(canContinue);
}

void InGameUIScreen::CloseGameEndPopUp() {
  // Killing the ring matters most here: if it went on filling behind the hidden panel, it would
  // end a run the player has just paid to continue.
  ringTween_.Kill();
  ToggleGameEndPopupBtns(false, false);
  if (gameEndPanel) gameEndPanel->SetActive(false);
}

void InGameUIScreen::OnWatchAdBtnClick() {
  LogEvent("wiped_out", "wipeout", "watch_ad");
  StopRoutine(watchAdCoroutine_);
  CloseGameEndPopUp();
}

void InGameUIScreen::OnContinueBtnClick() {
  // One press pays once: both buttons go off until the server has answered.
  if (deducting_) return;
  ToggleGameEndPopupBtns(false, false);
  LogEvent("wiped_out", "wipeout", "continue");
  if (gameEndRootImage) gameEndRootImage->SetEnabled(false);
  // OfferRoutine may still be waiting for the popup to settle. Stopping it keeps its last steps
  // from changing the world's movement after the player has chosen to go on.
  StopRoutine(watchAdCoroutine_);
  GameManager* hub = GameManager::instance;
  NetworkManager* network = NetworkManager::instance;
  if (!hub) return;
  const int price = hub->respawn_energyCan_count;
  if (!hub->HasEnoughEnergy(price)) {
    tl::Ref<InGameUIScreen> self(this);
    // With too few cans the offer isn't lost: once the store's details have come, the popup opens
    // again from the start, with a full new ring. If they cannot be had, the run ends.
    RunScreenServices::MiniStore().GetMiniStoreDetailsFromServer(kEnergyCanCategory, [self](bool success) {
      if (!self) return;
      GameManager* h = GameManager::instance;
      if (success && h) {
        self->CloseGameEndPopUp();
        self->ShowGameEndPopup(h->gameOverText, std::to_string(h->respawn_energyCan_count), self->energyIcon);
      } else {
        self->TimeOut();
      }
    });
    return;
  }
  if (!network) return;
  deducting_ = true;
  tl::Ref<InGameUIScreen> self(this);
  // The price goes along with the request, so the reply is settled with the amount that was asked
  // for even if the hub's price has changed by then.
  network->GetApiData(
      "energy_can_deduct", {{"game_id", hub->game_token}},
      [self, price](const ResponseData& response) {
        if (self) self->OnDeductReply(response, price);
      },
      true, 0.f, false, kDeductTimeOut, false);
}

void InGameUIScreen::OnDeductReply(const ResponseData& response, int price) {
  deducting_ = false;
  // All three tests have to pass, and a reply without a response code counts as 0, so anything but
  // a clear yes from the server is treated as unpaid.
  const bool paid = !response.isError && !response.isTimeOut && ReplyInt(response.jObject, "response_code", 0) == 1;
  if (!paid) {
    // The offer comes back with the server's word; its ring keeps running, so doing nothing still
    // ends the run.
    std::string msg = TextOf(response.jObject, "msg");
    if (gameEndMsgTxt && !msg.empty()) gameEndMsgTxt->text = msg;
    const CharDetails* c = Character();
    ToggleGameEndPopupBtns(false, c && c->attr.energy > 0);
    ringTween_.Play();
    return;
  }
  if (GameDataManager* data = GameDataManager::instance) {
    // If the reply gives no balance, the price is taken off the one known here: 12 cans at a price
    // of 2 leave 10.
    const int balance = ReplyInt(response.jObject, "energy_balance", data->player_data().energy - price);
    data->UpdatePlayerEnergyCan(balance);
  }
  CloseGameEndPopUp();
  // The surfer is held before the fade begins, so physics cannot carry the body off between the
  // payment and the end of the countdown.
  SetSurferKinematic(true);
  ScreensManager* nav = ScreensManager::instance;
  CrossFadeLoading* fade = nav ? nav->crossFadeLoader.Get() : nullptr;
  tl::Ref<InGameUIScreen> self(this);
  // The respawn is wrapped up so that the fade can run it once the loader calls back; without a
  // loader it simply runs at once.
  const auto respawn = [self, price] {
    if (!self) return;
    LogEvent("wiped_out", "wipeout", "life_reward_deducted_energy_" + std::to_string(price));
    self->StartRoutine(self->RespawnRoutine());
  };
  if (fade) {
    fade->ShowLoading(respawn);
  } else {
    respawn();
  }
}

tl::Routine InGameUIScreen::RespawnRoutine() {
  if (PlayerStateMachine* surfer = Surfer()) surfer->ResetCharacterOnRespawn();
  co_await tl::WaitForSeconds(kRespawnSwitchDelay);
  // The surfer is reset first and changes state only after a short wait. The fade is lifted after
  // both, so the player doesn't see the jump from the fall to the new start.
  if (PlayerStateMachine* surfer = Surfer()) surfer->SurfStateSwitchOnRespawn();
  ScreensManager* nav = ScreensManager::instance;
  if (CrossFadeLoading* fade = nav ? nav->crossFadeLoader.Get() : nullptr) fade->CloseLoading();
  if (PopupManager* popup = PopupManager::instance) popup->ShowToastInGame(std::to_string(countDown));
  // The surfer gets physics back, and the spawner its call, only when the countdown is over, so
  // nothing reaches a player who cannot steer yet.
  StartCountdown([] {
    SetSurferKinematic(false);
    LevelDataManager* level = LevelDataManager::Instance;
    if (SpawnObjects* spawner = level ? level->GetSpawnObjects.Get() : nullptr) spawner->SpawnObjectsOnRespawn();
  });
}

void InGameUIScreen::StartCountdown(std::function<void()> completion) {
  // There is one countdown at a time: two would both lower countDown and the numbers shown would
  // skip.
  StopRoutine(countDownCoroutine_);
  countdownRunning_ = true;
  countDownCoroutine_ = StartRoutine(CountdownRoutine(std::move(completion)));
}

// The waits use real time because a pause has set the time scale to zero, where scaled waits would
// not end. `completion` is taken by value, so the coroutine's own frame keeps it alive across the
// waits.
tl::Routine InGameUIScreen::CountdownRoutine(std::function<void()> completion) {
  PopupManager* popup = PopupManager::instance;
  if (popup) popup->updateCountDownMsg(std::to_string(countDown));
  co_await tl::WaitForSecondsRealtime(1.f);
  // From 3, the loop shows 2 and then 1, each for a second. With the first second, 0.1 s of "GO"
  // and the last 0.5 s, the game moves again after 3.6 s.
  for (int shown = 1; shown < 3; ++shown) {
    countDown -= 1;
    if (popup) popup->updateCountDownMsg(std::to_string(countDown));
    co_await tl::WaitForSecondsRealtime(1.f);
  }
  if (popup) popup->updateCountDownMsg("GO");
  co_await tl::WaitForSecondsRealtime(0.1f);
  if (popup) popup->OnClick_Yes();
  co_await tl::WaitForSecondsRealtime(0.5f);
  countDown = 3;
  // Time runs again before `completion` is called, and the two flags fall last, so a pause is
  // refused until the respawn work is done as well.
  tl::Time::SetTimeScale(1.f);
  if (completion) completion();
  isGamePaused = false;
  countdownRunning_ = false;
}

// --- The end of the run.

tl::Routine InGameUIScreen::TimeOutAfter(float seconds) {
  co_await tl::WaitForSeconds(seconds);
  TimeOut();
}

void InGameUIScreen::TimeOut() {
  // TimeOut is reached from the ring, from the delay after a fall without an offer and from a
  // failed store request. Stopping the offer and closing its popup first keeps either from acting
  // on a run that has ended.
  StopRoutine(watchAdCoroutine_);
  CloseGameEndPopUp();
  // The run is over: the world holds behind the result screen as it does while a continue is
  // offered, so a boss that ends its attack cannot set it moving and lay more parts and bosses.
  if (LevelDataManager* level = LevelDataManager::Instance) {
    level->ChangeMovement(MovmentCaseType::WAIT_FOR_RESPAWN, MovementCause::WipeOut);
  }
  if (AudioManager* audio = AudioManager::Instance()) {
    audio->PlayOnGameFinishSounds();
    audio->GetSfx().PlaySFX(SoundType::GameOver);
  }
  if (!isFinalGameOver) {
    if (PlayerStateMachine* surfer = Surfer()) surfer->HideCharacterOnFall();
  }
  tl::Ref<InGameUIScreen> self(this);
  // The lambda captures nothing on purpose: a coroutine's captures live in the closure, a
  // temporary that is gone after this statement, while parameters are copied into the coroutine's
  // frame and outlast the wait.
  StartRoutine([](tl::Ref<InGameUIScreen> screen) -> tl::Routine {
    co_await tl::WaitForSeconds(kFadeDelay);
    ScreensManager* nav = ScreensManager::instance;
    if (!nav) co_return;
    auto toResult = [] {
      // The navigator is looked up again because the fade may call this later, when the earlier
      // pointer could be stale.
      if (ScreensManager* n = ScreensManager::instance) n->ShowScreen(ScreenName::ResultScreen);
    };
    if (CrossFadeLoading* fade = nav->crossFadeLoader.Get()) {
      fade->ShowLoading(toResult);
    } else {
      toResult();
    }
  }(self));
}
