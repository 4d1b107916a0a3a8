/*
 * Presents a finished run and sends its result to the server. Show poses the character, starts the
 * letter and count-up animations from the hub's figures, then BuildAndUpload saves and sends the
 * result. OnSurfDataReply decides what follows: a readable score fills r_scr, the bars and the
 * character's data and brings in the surf-again and home buttons, while anything else brings in
 * the sync button, which uploads again. r_scr is therefore the gate for surfing again: it is empty
 * from Show until a good reply. Callbacks hold a Ref to the screen and test it, since a reply can
 * come after the screen is gone.
 */
#include "game/run_screens/result_screen.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/frame/missing_hook.hpp"
#include "game/run_screens/result_stage.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/lobby/get_surf_api.hpp"
#include "game/missions/missions_tracking.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/response_data.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/run_screens/run_screen_services.hpp"
#include "game/run_screens/run_start.hpp"
#include "game/screens/cross_fade_loading.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(ResultScreen);

namespace {

using Quillmere::AudioPooling::AudioManager;
using Quillmere::AudioPooling::SoundType;

void PlayEffect(SoundType sound) {
  if (AudioManager* audio = AudioManager::Instance()) audio->GetSfx().PlaySFX(sound);
}

void LogEvent(const std::string& name, const std::string& param, const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent(name, param, value);
}

// Gives an empty string when the reply is not an object, lacks the key or holds something other
// than text under it, so callers need only one test.
std::string TextOf(const nlohmann::json& reply, const char* key) {
  const auto it = reply.is_object() ? reply.find(key) : reply.end();
  return reply.is_object() && it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void SetText(const tl::Ref<tl::Text>& text, const std::string& value) {
  if (text) text->text = value;
}

// Rounds up, so 12.1 becomes 13. Infinity and NaN give 0, because converting them to int is
// undefined in C++.
int CeilOf(float v) { return std::isfinite(v) ? static_cast<int>(std::ceil(v)) : 0; }

/// Counts a whole number up from `from` to `to` into `text`, formatted by `format`.
tl::Tween CountUp(tl::Text* text, int from, int to, float seconds, std::function<std::string(int)> format) {
  // The running number is shared by the tween's getter and setter, which outlive this function, so
  // it sits on the heap. The text is emptied at once so that an earlier run's figure does not stay
  // up until the first step.
  auto value = std::make_shared<int>(from);
  text->text.clear();
  return tl::Tweens::To([value] { return *value; },
                        [value, text = tl::Ref<tl::Text>(text), format](int v) {
                          *value = v;
                          if (text) text->text = format(v);
                        },
                        to, seconds)
      .SetTarget(text);
}

}  // namespace

void ResultScreen::Describe(tl::FieldSet<ResultScreen>& f) {
  DescribeScreen(f);
  f.Ref("scoreTxt", &ResultScreen::scoreTxt)
      .Ref("coinsTxt", &ResultScreen::coinsTxt)
      .Ref("totalCoinsTxt", &ResultScreen::totalCoinsTxt)
      .Ref("rideTimeTxt", &ResultScreen::rideTimeTxt)
      .Ref("distanceTxt", &ResultScreen::distanceTxt)
      .Ref("levelTxt", &ResultScreen::levelTxt)
      .Ref("xpTxt", &ResultScreen::xpTxt)
      .Ref("xpGainedTxt", &ResultScreen::xpGainedTxt)
      .Ref("energyTxt", &ResultScreen::energyTxt)
      .Ref("damageTxt", &ResultScreen::damageTxt)
      .Ref("highScoreTxt", &ResultScreen::highScoreTxt)
      .Ref("errorTxt", &ResultScreen::errorTxt)
      .Ref("versionTxt", &ResultScreen::versionTxt)
      .Ref("xpBar", &ResultScreen::xpBar)
      .Ref("energyFill", &ResultScreen::energyFill)
      .Ref("damageFill", &ResultScreen::damageFill)
      .Ref("levelShield", &ResultScreen::levelShield)
      .Ref("xpBarFill", &ResultScreen::xpBarFill)
      .Ref("genderImage", &ResultScreen::genderImage)
      .Ref("highScoreBadge", &ResultScreen::highScoreBadge)
      .Ref("highScoreParticles", &ResultScreen::highScoreParticles)
      .Ref("btnGroup", &ResultScreen::btnGroup)
      .Ref("syncDataBtnGroup", &ResultScreen::syncDataBtnGroup)
      .Ref("godRays", &ResultScreen::godRays)
      .Ref("podium", &ResultScreen::podium)
      .Ref("characterParent", &ResultScreen::characterParent)
      .Ref("surfAgainBtn", &ResultScreen::surfAgainBtn)
      .Ref("homeBtn", &ResultScreen::homeBtn)
      .Ref("syncDataBtn", &ResultScreen::syncDataBtn)
      .Ref("wordLetterTemplate", &ResultScreen::wordLetterTemplate)
      .Ref("wordHuntScoreTxt", &ResultScreen::wordHuntScoreTxt)
      .Asset("levelShieldSprites", &ResultScreen::levelShieldSprites)
      .Asset("xpBarFillSprites", &ResultScreen::xpBarFillSprites)
      .Asset("genderSprites", &ResultScreen::genderSprites);
}

void ResultScreen::Awake() {
  Screen_Base::Awake();
  if (GameManager* hub = GameManager::instance) {
    hub->resultScreen.Set(this, gameObject());
    SetText(versionTxt, hub->curVersion);
  }
  // The stored record is read once here; Show compares later runs with this copy and writes it
  // back when it is beaten.
  longestDistance = tl::PlayerPrefs::GetInt(kLongestDistanceKey, 0);
  tl::Ref<ResultScreen> self(this);
  const auto listen = [this](const tl::Ref<CustomButton>& button, std::function<void()> handler) {
    if (CustomButton* b = button.Get()) buttonSubscriptions_.push_back(b->onClick.Subscribe(std::move(handler)));
  };
  listen(surfAgainBtn, [self] { if (self) self->OnRestartBtnClick(); });
  listen(homeBtn, [self] { if (self) self->OnExitBtnClick(); });
  listen(syncDataBtn, [self] { if (self) self->OnClickSyncDataBtn(); });
}

void ResultScreen::OnDestroy() {
  // Clears the hub's hook only while it still points here, so a screen that has registered itself
  // since keeps its place.
  if (GameManager* hub = GameManager::instance; hub && hub->resultScreen.Get() == this) hub->resultScreen.Clear();
  godRayTween_.Kill();
  if (AddressableManager* gateway = AddressableManager::Instance()) {
    // letterKeys_ has one entry per load request, repeats included: a word that used the same
    // letter picture twice releases its key twice, matching the two requests.
    for (const std::string& key : letterKeys_) gateway->ReleaseKey(key);
  }
  Screen_Base::OnDestroy();
}

// Turns the screen's own podium, or the stage's when the screen has none. Scaling by deltaTime
// keeps the speed the same at any frame rate.
void ResultScreen::Update() {
  tl::Transform* turning = podium.Get();
  if (!turning) {
    ResultStage* stage = stage_.Get();
    turning = stage ? stage->podium.Get() : nullptr;
  }
  if (turning) turning->Rotate({0.f, kPodiumDegreesPerSecond * tl::Time::deltaTime(), 0.f});
}

// Gives 0 when there is no hub or its state machine is of another type, so the upload can still be
// built.
int ResultScreen::RespawnCount() const {
  GameManager* hub = GameManager::instance;
  const auto* surfer = hub ? dynamic_cast<const PlayerStateMachine*>(hub->playerStateMachine.Get()) : nullptr;
  return surfer ? surfer->respawnCount : 0;
}

// Moves the character onto the result stage or back to the lobby. stage_ remembers the stage
// between the two calls, so the way back closes the one that was opened. Without a usable stage
// the character goes to the screen's own characterParent and a warning is logged.
void ResultScreen::SetPlayerPose(bool toResult) {
  GameManager* hub = GameManager::instance;
  auto* presenter = hub ? dynamic_cast<CharcMakerNAnim*>(hub->selectedCharcMakerNAnim.Get()) : nullptr;
  if (!presenter) return;
  if (toResult) {
    // The canvas is drawn over the cameras: the character stands on the game camera's stage behind it.
    ResultStage* stage = ResultStage::OfGameCamera();
    stage_ = stage;
    tl::Transform* spot = characterParent.Get();
    if (stage && stage->characterParent) {
      stage->Open(spot ? spot->gameObject()->GetComponent<tl::RectTransform>() : nullptr);
      presenter->SetPlayerToResult(stage->characterParent.Get());
    } else {
      WarnMissingHook("ResultStage (the game camera's result stage)");
      presenter->SetPlayerToResult(spot);
    }
  } else {
    if (hub->landingObjects) presenter->SetPlayerToLobby(hub->landingObjects->transform());
    if (ResultStage* stage = stage_.Get()) stage->Close();
  }
}

// The order matters: SetPlayerPose sets stage_, which the god rays below fall back on, so it has
// to come first. r_scr is emptied at the start so that the previous run's energy and damage cannot
// let this one surf again.
void ResultScreen::Show() {
  Screen_Base::Show();
  canTakeBackBtn = false;
  r_scr.reset();
  PlayEffect(SoundType::ResultScreen);
  PlayEffect(SoundType::ResultScreenVoice);
  SetPlayerPose(true);
  // The HUD's game-over covered the run with the cross-fade; left up, it blacks out the lobby later.
  if (ScreensManager* nav = ScreensManager::instance) {
    if (CrossFadeLoading* fade = nav->crossFadeLoader.Get()) fade->CloseLoading();
  }
  if (GameManager* hub = GameManager::instance) {
    hub->winCount += 1;
    StartRoutine(WordLetterAnimation());
    // The bars show only what the server says after this run.
    if (energyFill) energyFill->SetFillAmount(0.f);
    if (damageFill) damageFill->SetFillAmount(0.f);
    if (xpGainedTxt) xpGainedTxt->gameObject()->SetActive(false);

    tl::Transform* rays = godRays.Get();
    if (!rays && stage_) rays = stage_->godRays.Get();
    if (rays) {
      // Show can run again on the same screen, and a second endless tween would turn the rays
      // along with the first. Linear easing keeps the speed even where one full turn joins the
      // next.
      godRayTween_.Kill();
      godRayTween_ = tl::DORotate(rays, {0.f, 0.f, 360.f}, kGodRaySeconds)
                         .SetRelative()
                         .SetEase(tl::Ease::Linear)
                         .SetLoops(-1);
    }
    const float score = hub->InGameScore();
    // The flag picks both the number shown and the extras: a new high score shows this run's score
    // rounded up with badge and particles, otherwise the stored high score appears without them.
    const bool newHigh = ResultRules::IsNewHighScore(hub->highScore, score);
    SetText(highScoreTxt, "HIGH SCORE : " + std::to_string(newHigh ? CeilOf(score) : hub->highScore));
    if (highScoreParticles) highScoreParticles->SetActive(newHigh);
    if (highScoreBadge) {
      highScoreBadge->SetActive(newHigh);
      if (newHigh) {
        // The badge starts at zero size so that it can grow in after its delay.
        highScoreBadge->transform()->SetLocalScale({0.f, 0.f, 0.f});
        tl::DOScale(highScoreBadge->transform(), 1.f, kBadgeSeconds).SetDelay(kBadgeSeconds);
      }
    }
    // The record is kept as a rounded-up whole number. With a record of 800, a ride of 812.4
    // stores 813, and a later ride of 812.9 does not beat it.
    if (hub->inGameRideDistance > static_cast<float>(longestDistance)) {
      longestDistance = CeilOf(hub->inGameRideDistance);
      tl::PlayerPrefs::SetInt(kLongestDistanceKey, longestDistance);
      tl::PlayerPrefs::Save();
    }
    if (const GameDataManager* data = GameDataManager::instance) {
      const bool male = data->char_details.gender == 1;
      if (genderImage && genderSprites.size() >= 2) genderImage->SetSpriteKey(genderSprites[male ? 0 : 1]);
    }
  }
  StartCountUps();
  BuildAndUpload();
}

// Builds a copy of the template for each collected letter, waits until the pictures have loaded,
// then pops the letters in one by one. Letters from an earlier showing are destroyed first.
// Without level data or a template it ends there, and no word is shown.
tl::Routine ResultScreen::WordLetterAnimation() {
  for (tl::Ref<tl::UiImage>& letter : letters_) {
    if (letter) tl::Destroy(letter->gameObject());
  }
  letters_.clear();
  const LevelDataManager* level = LevelDataManager::Instance;
  tl::UiImage* icon = wordLetterTemplate.Get();
  if (!level || !icon) co_return;
  if (wordHuntScoreTxt) wordHuntScoreTxt->SetLocalScale({0.f, 0.f, 0.f});
  const std::vector<CollectableSpriteStruct>& word = level->GetCollectableWordsData().CollectableWords;
  // Keeps the count within the word: an index of 7 in a five-letter word gives 5, and a negative
  // one gives 0, so word[i] below stays in range.
  const int taken = std::clamp(level->CurrentWordCollectIdx(), 0, static_cast<int>(word.size()));
  AddressableManager* gateway = AddressableManager::Instance();
  auto pending = std::make_shared<int>(0);
  for (int i = 0; i < taken; ++i) {
    tl::UiImage* letter = tl::Instantiate(icon, icon->transform()->parent());
    if (!letter) continue;
    // The copy is switched on in case the template itself is kept inactive, and stays at zero size
    // until its turn to pop.
    letter->gameObject()->SetActive(true);
    letter->transform()->SetLocalScale({0.f, 0.f, 0.f});
    letters_.emplace_back(letter);
    const std::string& key = word[i].collectableSpriteKey;
    // A letter without a key, or with no asset manager, keeps the template's picture and is not
    // waited for.
    if (!gateway || key.empty()) continue;
    // Counted before the request, so a callback that runs at once still finds its own load in the
    // count. The callback counts down before it looks at the result, so a failed load does not
    // hold up the wait. The counter is shared because callbacks can outlive this routine.
    ++*pending;
    letterKeys_.push_back(key);
    tl::Ref<tl::UiImage> target(letter);
    gateway->GetSpriteActionForKey(key, [target, pending](const AddressableManager::SpriteHandle& handle) {
      --*pending;
      // A failed load leaves the template's picture.
      if (target && handle.IsValid() && handle.Result()) target->sprite = *handle.Result();
    });
  }
  // Held in a local: g++ 12 destroys the temporaries of a co_await expression twice.
  tl::WaitUntil allLoaded([pending] { return *pending <= 0; });
  co_await allLoaded;
  for (tl::Ref<tl::UiImage>& letter : letters_) {
    // The routine pauses between letters, and a letter may be destroyed meanwhile, so each one is
    // tested just before its pop.
    if (!letter) continue;
    tl::DOScale(letter->transform(), 1.f, kLetterPopSeconds).SetEase(tl::Ease::OutBounce);
    co_await tl::WaitForSeconds(kLetterGapSeconds);
  }
  // The bonus appears only for a complete word, such as 5 of 5; the first test keeps an empty
  // word, 0 of 0, from counting as complete.
  if (taken > 0 && taken == static_cast<int>(word.size()) && wordHuntScoreTxt) {
    tl::DOScale(wordHuntScoreTxt.Get(), 1.f, kWordBonusSeconds).SetDelay(kWordBonusDelay);
  }
}

// Stops the previous count-ups before starting new ones, so two tweens never write to the same
// text. The figures are read from the hub once, and a text that is not wired is skipped.
void ResultScreen::StartCountUps() {
  for (tl::Tween& t : countUps_) t.Kill();
  countUps_.clear();
  GameManager* hub = GameManager::instance;
  if (!hub) return;
  const int score = CeilOf(hub->InGameScore());
  const int coins = hub->InGameCoinsCollected();
  const int wallet = GameDataManager::instance ? GameDataManager::instance->player_data().coin_balance : 0;
  // Adds the ride to the hub's running total, so this method must run once per run. The sync
  // button goes through BuildAndUpload alone and does not add the ride again.
  hub->gametime += hub->inGameRideTime;
  const int ride = CeilOf(hub->inGameRideTime);
  const int distance = CeilOf(hub->inGameRideDistance);
  const auto plain = [](int v) { return std::to_string(v); };
  if (scoreTxt) {
    countUps_.push_back(CountUp(scoreTxt.Get(), 0, score, kCountUpSeconds, [plain](int v) {
      tl::PlayerPrefs::SetFloat(kHighScoreKey, static_cast<float>(v));
      return plain(v);
    }));
  }
  if (coinsTxt) countUps_.push_back(CountUp(coinsTxt.Get(), 0, coins, kCountUpSeconds, plain));
  // Counts from the wallet to the wallet plus the run's coins, for example from 500 to 530 after
  // collecting 30. This is display only: the player's balance is not changed here.
  if (totalCoinsTxt) countUps_.push_back(CountUp(totalCoinsTxt.Get(), wallet, wallet + coins, kCountUpSeconds, plain));
  if (rideTimeTxt) countUps_.push_back(CountUp(rideTimeTxt.Get(), 0, ride, kCountUpSeconds, ResultRules::RideTimeText));
  if (distanceTxt) {
    countUps_.push_back(CountUp(distanceTxt.Get(), 0, distance, kCountUpSeconds,
                                [](int v) { return std::to_string(v) + "m"; }));
  }
}

// Runs on Show, on the sync button and as the timeout retry. Each time it rebuilds the result from
// the hub, so the hub must still hold this run's figures. The check for the navigator, hub and
// player data comes before the loading cover, so the early return does not leave the cover up.
void ResultScreen::BuildAndUpload() {
  ScreensManager* nav = ScreensManager::instance;
  GameManager* hub = GameManager::instance;
  GameDataManager* data = GameDataManager::instance;
  NetworkManager* network = NetworkManager::instance;
  if (!nav || !hub || !data) {
    tl::Log::Warn("ResultScreen: no navigator, hub or player data; the run result is not saved");
    return;
  }
  nav->ShowLoading(true, "");
  const SurfData numbers = SurfData::FromRun(*hub, RespawnCount());
  tl::Ref<ResultScreen> self(this);
  if (network) {
    // Registered before the request goes out, so the retry and the cancel are in place if it times
    // out. Cancelling only takes the loading cover away.
    network->RegisterTimeOutErrorCallbacks([self] { if (self) self->BuildAndUpload(); },
                                           [] { if (ScreensManager* n = ScreensManager::instance) n->HideLoading(); });
  }
  std::string missions;
  if (MissionsTracking* tracker = MissionsTracking::instance) tracker->GetMissionsSyncJson(missions);
  lastResult = ResultRules::BuildResult(hub->game_token, numbers, missions);
  // Saved before it is sent: a game killed during the upload sends it at the next start.
  data->gameData.SaveSurfData(lastResult);
  nav->SendSurfDataToServer(lastResult.getDicValues(hub->onBoarding), true, [self](const ResponseData& response) {
    if (self) self->OnSurfDataReply(response);
  });
}

// Slides a button group to height y after a delay; OutBack carries it slightly past the target
// before it settles. The two groups trade places through this, one moving to the shown height and
// the other to the hidden one.
void ResultScreen::MoveGroup(tl::RectTransform* group, float y, float delay) {
  if (!group) return;
  tl::DOAnchorPosY(group, y, kGroupMoveSeconds).SetDelay(delay).SetEase(tl::Ease::OutBack);
}

void ResultScreen::OnSurfDataReply(const ResponseData& response) {
  ScreensManager* nav = ScreensManager::instance;
  // An answer without the character's new figures cannot be shown; the sync button stays the way on.
  const std::optional<ResultScore> score =
      response.isError || response.isTimeOut ? std::nullopt : ResultScore::FromReply(response.jObject);
  if (nav) nav->HideLoading();
  if (!score) {
    // OnClickSyncDataBtn switched the button off, so it has to be switched on again here or a
    // second failure would leave no way to retry.
    if (syncDataBtn) syncDataBtn->SetInteractable(true);
    std::string msg = TextOf(response.jObject, "msg");
    if (msg.empty()) msg = "The result could not be read. Please sync again.";
    SetText(errorTxt, "Note: " + msg);
    MoveGroup(syncDataBtnGroup.Get(), kGroupShownY, kErrorGroupDelay);
    MoveGroup(btnGroup.Get(), kGroupHiddenY, kErrorGroupDelay);
    return;
  }
  // From here on surf-again accepts a press.
  r_scr = score;
  MoveGroup(syncDataBtnGroup.Get(), kGroupHiddenY, kSyncAwayDelay);
  ShowServerResult(*score);
}

void ResultScreen::ShowServerResult(const ResultScore& score) {
  MoveGroup(btnGroup.Get(), kGroupShownY, kButtonsInDelay);
  if (GameDataManager* data = GameDataManager::instance) {
    // The character's worn-down energy and damage come from the server now.
    CharDetails& c = data->char_details;
    // The old level must be read before it is overwritten below, since the level-up sound at the
    // end compares the two.
    oldLevel_ = c.xp_level;
    // Negative energy from the server is stored as 0.
    c.attr.energy = std::max(0, score.energy);
    c.attr.damage = score.damage;
    c.xp_level = score.xp_level;
    c.c_xp = score.c_xp;
  }
  // The server sends percentages and the fill takes 0 to 1, so 75 fills three quarters of the
  // ring.
  if (energyFill) tl::DOFillAmount(energyFill.Get(), score.energy / 100.f, kBarSeconds);
  SetText(energyTxt, std::to_string(score.energy) + "%");
  if (damageFill) tl::DOFillAmount(damageFill.Get(), score.damage / 100.f, kBarSeconds);
  SetText(damageTxt, std::to_string(score.damage) + "%");
  if (xpGainedTxt) {
    xpGainedTxt->text = "+" + std::to_string(score.xp_add) + " XP";
    xpGainedTxt->gameObject()->SetActive(score.xp_add != 0);
  }
  SetText(levelTxt, std::to_string(score.xp_level));
  // The art lists hold the normal picture first and the top-level one second. A list too short for
  // the chosen index leaves the current picture.
  const std::size_t art = score.xp_level >= ResultRules::kMaxLevel ? 1 : 0;
  if (levelShield && levelShieldSprites.size() > art) levelShield->SetSpriteKey(levelShieldSprites[art]);
  if (xpBarFill && xpBarFillSprites.size() > art) xpBarFill->SetSpriteKey(xpBarFillSprites[art]);
  SetText(xpTxt, score.d_xp);
  if (xpBar) {
    // The maximum goes in first, so the bar runs to its value on the new level's scale. A total of
    // 0 or less is ignored and the earlier maximum stays.
    if (score.t_xp > 0) xpBar->SetMaxValue(static_cast<float>(score.t_xp));
    tl::DOValue(xpBar.Get(), static_cast<float>(score.c_xp), kXpBarSeconds);
  }
  // Going from level 4 to 5 plays the sound and staying at 5 does not. A negative old level counts
  // as unknown and stays silent.
  if (oldLevel_ >= 0 && score.xp_level > oldLevel_) PlayEffect(SoundType::LevelUp);
}

// The button is off while the upload is pending, so a second press cannot send the result twice.
void ResultScreen::OnClickSyncDataBtn() {
  if (syncDataBtn) syncDataBtn->SetInteractable(false);
  LogEvent("surf_result", "result", "game_sync");
  BuildAndUpload();
}

// Back acts as the home button only when canTakeBackBtn is set, and Show clears it.
void ResultScreen::DeviceBack() {
  if (energyFill) energyFill->SetFillAmount(0.f);
  if (damageFill) damageFill->SetFillAmount(0.f);
  if (canTakeBackBtn) OnExitBtnClick();
}

namespace {

/// A reply asked for the session to be relaunched: the next surf-again or home press does that instead.
bool ContinueRelaunchIfAsked(ScreensManager& nav) {
  if (!nav.isRelaunch) return false;
  // Cleared before the relaunch continues, so one request is answered by one press. A true result
  // means the press has been used up and the caller must stop.
  nav.isRelaunch = false;
  nav.ContinueRelaunchAPI(false);
  return true;
}

}  // namespace

// Checks the server's figures before asking for a new run. Energy comes first: with energy 0 and
// damage 100 only the energy message appears. Energy 1 with damage 99 passes both checks.
void ResultScreen::OnRestartBtnClick() {
  ScreensManager* nav = ScreensManager::instance;
  if (!nav || ContinueRelaunchIfAsked(*nav)) return;
  if (!r_scr) return;  // the buttons come in only after a success
  GameManager* hub = GameManager::instance;
  // Makes the handler for a message's PROFILE button. It keeps only the pointer to the event text,
  // so callers must pass string literals, which last as long as the program. The character is
  // moved to the lobby before the run is left.
  const auto toProfile = [](const char* clicked) {
    return [clicked] {
      LogEvent("surf_result", "insufficient_fund", clicked);
      if (GameManager* h = GameManager::instance) {
        auto* presenter = dynamic_cast<CharcMakerNAnim*>(h->selectedCharcMakerNAnim.Get());
        if (presenter && h->landingObjects) presenter->SetPlayerToLobby(h->landingObjects->transform());
      }
      if (ScreensManager* n = ScreensManager::instance) n->ExitGamePlay(ScreenLoadEnum::ProfileScreen);
    };
  };
  PopupManager* popup = PopupManager::instance;
  if (r_scr->energy <= 0) {
    LogEvent("surf_result", "insufficient_fund", "energize_to_surfagain_shown");
    if (popup) {
      popup->ShowToast("ENERGIZE your Surfer/select different Surfer", "ENERGY INFO", "PROFILE", "GOT IT", true,
                       toProfile("energize_to_surfagain_clicked"), nullptr, true);
    }
    return;
  }
  if (r_scr->damage >= 100) {
    LogEvent("surf_result", "insufficient_fund", "repair_to_surfagain_shown");
    if (popup) {
      popup->ShowToast("Kindly REPAIR your Surf Board to Surf ", "BOARD INFO", "PROFILE", "GOT IT", true,
                       toProfile("repair_to_surfagain_clicked"), nullptr, true);
    }
    return;
  }
  if (!hub) return;
  tl::Ref<ResultScreen> self(this);
  RunScreenServices::Ads().ShowInterstitialAd(nullptr);
  // Unlike in the pause menu, a refusal here leads home, since the run is already over.
  RunStart::RequestRun([self] { if (self) self->OnRestartBtnClick(); },
                       [self] {
                         if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
                         if (self) self->OnExitBtnClick();
                       },
                       [self](const nlohmann::json& reply) {
                         if (self) self->OnSurfAgainGranted(reply);
                       });
}

void ResultScreen::OnSurfAgainGranted(const nlohmann::json& reply) {
  ScreensManager* nav = ScreensManager::instance;
  GameDataManager* data = GameDataManager::instance;
  if (!nav || !data) return;
  // The balance is updated only when the reply carries it as a whole number; otherwise the known
  // one stays.
  if (const auto it = reply.find("coin_balance"); it != reply.end() && it->is_number_integer()) {
    data->UpdatePlayerCoins(it->get<int>());
  }
  LogEvent("surf_result", "result", "surf_again");
  // Takes the character off the result stage and closes it before the new run is set up.
  SetPlayerPose(false);
  nav->ShowLoading(false, "");
  const CharDetails& c = data->char_details;
  LogEvent("gameplay", "character", "selected_character_type_" + std::to_string(c.unit_type) + "_id_" + c.unit_id);
  nav->RestartGamePlay();
}

void ResultScreen::OnExitBtnClick() {
  ScreensManager* nav = ScreensManager::instance;
  if (!nav || ContinueRelaunchIfAsked(*nav)) return;
  RunStart::EndRunMissions();
  LogEvent("surf_result", "result", "home");
  tl::Ref<ResultScreen> self(this);
  // The character stays on the result stage until the dashboard data is in. Only the pose depends
  // on this screen still existing; the sounds and the exit to the main menu go ahead without it.
  nav->GetDashBoardAPIDataAndProceed([self] {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayOnMainMenuSounds();
    if (self) self->SetPlayerPose(false);
    if (ScreensManager* n = ScreensManager::instance) n->ExitGamePlay(ScreenLoadEnum::MainMenu);
  });
}
