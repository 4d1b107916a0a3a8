/*
 * Walks a new player through a guided run as one coroutine, Steps, which shows a panel, slows or
 * freezes game time and waits until the status held by the hub equals the value that ends the
 * step. Next buttons write some of those values, while others, such as Tap and StuntLoaded, are
 * only awaited here. Start records the sibling places before anything is lifted over the dimmer,
 * since each later put-back relies on them. A fall stops the sequence early; a full pass resets
 * the ride and hands the run over through Finish.
 */
#include "game/run_screens/on_boarding_controller.hpp"

#include <locale.h>
#include <wctype.h>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/utf8.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/text.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/screens/custom_button.hpp"

TL_REGISTER_COMPONENT(OnBoardingController);

namespace {

// The values index onBoardingScreens, so they must match the order in which that list is wired.
enum Panel { kMessagePanel = 0, kIntroPanel = 1, kProfilePanel = 2, kInfoPanel = 3, kStuntPanel = 4 };

void LogOnBoarding(const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent("onboarding", "gameplay", value);
}

// Without a hub this reads Release, so a wait for any other status simply keeps waiting.
OnBoardStatus Status() {
  return GameManager::instance ? GameManager::instance->onBoardingStatus : OnBoardStatus::Release;
}

void SetStatus(OnBoardStatus status) {
  if (GameManager* hub = GameManager::instance) hub->onBoardingStatus = status;
}

// The INTRO fallback holds back the first wait in Steps, which needs SURF, until a level can
// answer.
PlayerState CurrentPlayerState() {
  const GameManager* hub = GameManager::instance;
  const ILevelDataView* level = hub ? hub->levelDataManager.Get() : nullptr;
  return level ? level->GetPlayerState() : PlayerState::INTRO;
}

/// The first code point of `text` upper-cased, the rest as it is. Anything that is not one whole,
/// valid UTF-8 sequence at the start is left alone rather than cut in half.
std::string UpperFirst(std::string_view text) {
  std::string out(text);
  char32_t code = 0;
  const std::size_t length = tl::DecodeUtf8At(text, 0, code);
  if (length == 0) return out;
  // The C.UTF-8 locale carries Unicode's simple case mapping whatever the process locale is.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // ASCII is handled by arithmetic, without the locale: 'a' is 97, 97 - 97 + 65 gives 'A'. If the
  // locale could not be created, other letters stay as they are.
  const auto upper = code < 0x80 ? static_cast<char32_t>(code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code)
                     : utf8      ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(code), utf8))
                                 : code;
  if (upper == code || upper > 0x10FFFF || (upper >= 0xD800 && upper <= 0xDFFF)) return out;
  std::string encoded;
  tl::AppendUtf8(upper, encoded);
  // The tail is cut by the decoded length, as the new letter may take a different number of bytes.
  // For "émile" the length is 2, so "É" is joined to "mile".
  return encoded + out.substr(length);
}

}  // namespace

void OnBoardingController::Describe(tl::FieldSet<OnBoardingController>& f) {
  f.Refs("onBoardingScreens", &OnBoardingController::onBoardingScreens)
      .Ref("commonInfoTxt", &OnBoardingController::commonInfoTxt)
      .Ref("introTxt", &OnBoardingController::introTxt)
      .Ref("blockerBg", &OnBoardingController::blockerBg)
      .Ref("profileGroup", &OnBoardingController::profileGroup)
      .Ref("infoGroup", &OnBoardingController::infoGroup)
      .Ref("stuntGroup", &OnBoardingController::stuntGroup)
      .Ref("surfBtn", &OnBoardingController::surfBtn)
      .Ref("pauseBtn", &OnBoardingController::pauseBtn)
      .Ref("commonNextBtn", &OnBoardingController::commonNextBtn)
      .Ref("profileNextBtn", &OnBoardingController::profileNextBtn)
      .Ref("infoNextBtn", &OnBoardingController::infoNextBtn)
      .Field("timeBetweenScreens", &OnBoardingController::timeBetweenScreens);
}

// Only an absent nickname is replaced by kNoNickname; an empty one counts as present and passes
// through unchanged.
std::string OnBoardingController::GreetingName(std::optional<std::string_view> nickname) {
  return nickname ? UpperFirst(*nickname) : std::string(kNoNickname);
}

std::string OnBoardingController::IntroText(std::optional<std::string_view> nickname) {
  return "Hi " + GreetingName(nickname) +
         "! Nice to see you.  Tap and Hold on the button to Surf up. Don't fall into the bottom of the wave";
}

void OnBoardingController::Awake() {
  if (GameManager* hub = GameManager::instance) hub->runTutorial.Set(this, gameObject());
  const auto listen = [this](const tl::Ref<CustomButton>& button, std::function<void()> handler) {
    if (CustomButton* b = button.Get()) buttonSubs_.push_back(b->onClick.Subscribe(std::move(handler)));
  };
  listen(commonNextBtn, [this] { OnClickCommonNextBtn(); });
  listen(profileNextBtn, [this] { OnClicknextBtn(static_cast<int>(OnBoardStatus::Profile)); });
  listen(infoNextBtn, [this] { OnClicknextBtn(static_cast<int>(OnBoardStatus::Info)); });
}

void OnBoardingController::Start() {
  // Done before the early return, so a status left over from an earlier run is cleared in ordinary
  // runs too.
  SetStatus(OnBoardStatus::Release);
  GameManager* hub = GameManager::instance;
  if (!hub || !hub->isOnBoarding) return;
  if (profileGroup) profileIndex = profileGroup->GetSiblingIndex();
  if (infoGroup) infoIndex = infoGroup->GetSiblingIndex();
  if (stuntGroup) stuntGroupIndex = stuntGroup->GetSiblingIndex();
  if (surfBtn) surfIndex = surfBtn->GetSiblingIndex();
  // Stays disabled until Steps has completed the tutorial, because pausing would compete with the
  // time scales set there.
  if (pauseBtn) pauseBtn->SetInteractable(false);
  guiding_ = true;
  stateSub_ = GameManager::OnPlayerStateEvent.Subscribe([this](PlayerState state) {
    if (state == PlayerState::FALL) OnFall();
  });
  steps_ = StartRoutine(Steps());
}

void OnBoardingController::Update() {
  if (!delayForAirStunt) return;
  // Game time: while the message freezes the run, the player has not had the chance yet.
  airStuntDelayTimer += tl::Time::deltaTime();
  // Ends the wait in Steps even if the player never does the stunt. It repeats each frame until
  // Steps clears delayForAirStunt.
  if (airStuntDelayTimer > kAirStuntFallback) SetStatus(OnBoardStatus::AirStunt);
}

void OnBoardingController::OnDestroy() {
  // Clears the entry only while it still points here, so a tutorial that registered later is not
  // removed.
  if (GameManager* hub = GameManager::instance; hub && hub->runTutorial.Get() == this) hub->runTutorial.Clear();
  stateSub_.Reset();
  buttonSubs_.clear();
}

void OnBoardingController::OnClicknextBtn(int status) { SetStatus(static_cast<OnBoardStatus>(status)); }

void OnBoardingController::OnClickCommonNextBtn() {
  HidePanels();
  // An earlier wait is dropped first, so that two taps on the button do not leave two routines
  // setting the time scale.
  StopRoutine(resume_);
  resume_ = StartRoutine(ResumeOnTap());
}

// Runs beside Steps, which is meanwhile waiting for the result of the message's task and does not
// restore the speed itself.
tl::Routine OnBoardingController::ResumeOnTap() {
  tl::Time::SetTimeScale(kSlowed);
  co_await Until(OnBoardStatus::Tap);
  tl::Time::SetTimeScale(1.f);
}

// The test is equality, not order: a status that has already moved past the wanted one does not
// end the wait.
tl::WaitUntil OnBoardingController::Until(OnBoardStatus status) const {
  return tl::WaitUntil([status] { return Status() == status; });
}

void OnBoardingController::HidePanels() {
  for (const tl::Ref<tl::GameObject>& panel : onBoardingScreens) {
    if (panel) panel->SetActive(false);
  }
  if (blockerBg) blockerBg->SetActive(false);
}

// Other panels are not hidden here, so callers run HidePanels first. A bad index or an unwired
// panel still brings up the dimmer.
void OnBoardingController::ShowPanel(int index) {
  if (index >= 0 && index < static_cast<int>(onBoardingScreens.size()) && onBoardingScreens[index]) {
    onBoardingScreens[index]->SetActive(true);
  }
  if (blockerBg) blockerBg->SetActive(true);
}

void OnBoardingController::ShowMessage(const std::string& text) {
  HidePanels();
  ShowPanel(kMessagePanel);
  if (commonInfoTxt) commonInfoTxt->text = text;
  tl::Time::SetTimeScale(kMessageFrozen);
}

void OnBoardingController::Lift(const tl::Ref<tl::Transform>& group) {
  if (group) group->SetAsLastSibling();
}

// An index is right only while the other siblings stand as they did when it was read, so Steps
// keeps at most one group lifted. With seven children, the button at 5 and a group at 2, lifting
// the button, then the group, and putting them back in that same order would leave the button at
// 6.
void OnBoardingController::PutBack(const tl::Ref<tl::Transform>& group, int index) {
  if (group) group->SetSiblingIndex(index);
}

void OnBoardingController::OnFall() {
  // Once completed, the last steps only hand the run over; a fall then ends it as any run's does.
  if (GameManager* hub = GameManager::instance; !hub || !hub->isOnBoarding) return;
  // The HUD's wipe-out popup takes over; its retry starts the tutorial again in a new run.
  StopRoutine(steps_);
  // Left waiting, it would set time to full speed at the next tap, in the middle of the popup.
  StopRoutine(resume_);
  delayForAirStunt = false;
  HidePanels();
  // The fall can come at any step, so all four are put back; for those not lifted, this changes
  // nothing.
  PutBack(surfBtn, surfIndex);
  PutBack(profileGroup, profileIndex);
  PutBack(infoGroup, infoIndex);
  PutBack(stuntGroup, stuntGroupIndex);
}

tl::Routine OnBoardingController::Steps() {
  LogOnBoarding("started");
  co_await tl::WaitUntil([] { return CurrentPlayerState() == PlayerState::SURF; });
  co_await tl::WaitForSeconds(kAfterIntroTow);

  const GameDataManager* data = GameDataManager::instance;
  // Holds a view, not a copy of the name, and is used up before the next co_await, while the text
  // it points to is still there.
  std::optional<std::string_view> nickname;
  if (data) nickname = data->player_data().nickname;
  if (introTxt) introTxt->text = IntroText(nickname);
  HidePanels();
  ShowPanel(kIntroPanel);
  tl::Time::SetTimeScale(kIntroFrozen);
  Lift(surfBtn);
  co_await Until(OnBoardStatus::Tap);

  HidePanels();
  tl::Time::SetTimeScale(1.f);
  // The press must be followed by letting go before the next panel comes, so the player has tried
  // both halves of the control.
  co_await Until(OnBoardStatus::Release);
  co_await tl::WaitForSeconds(timeBetweenScreens);

  // The surf button goes back before the profile group is lifted: put back in the other order, the
  // button would land one place too high and stay above the dimmer for the rest of the run.
  PutBack(surfBtn, surfIndex);
  ShowPanel(kProfilePanel);
  Lift(profileGroup);
  tl::Time::SetTimeScale(kFrozen);
  co_await Until(OnBoardStatus::Profile);

  HidePanels();
  PutBack(profileGroup, profileIndex);
  Lift(infoGroup);
  ShowPanel(kInfoPanel);
  tl::Time::SetTimeScale(kFrozen);
  co_await Until(OnBoardStatus::Info);

  // Time creeps on instead of standing still until the player presses again, and full speed
  // returns with that tap.
  tl::Time::SetTimeScale(kSlowed);
  PutBack(infoGroup, infoIndex);
  HidePanels();
  co_await Until(OnBoardStatus::Tap);
  tl::Time::SetTimeScale(1.f);
  co_await Until(OnBoardStatus::StuntLoaded);

  Lift(stuntGroup);
  ShowPanel(kStuntPanel);
  tl::Time::SetTimeScale(kFrozen);
  co_await Until(OnBoardStatus::StuntInfo);

  tl::Time::SetTimeScale(kSlowed);
  PutBack(stuntGroup, stuntGroupIndex);
  HidePanels();
  co_await Until(OnBoardStatus::Tap);
  tl::Time::SetTimeScale(1.f);
  co_await tl::WaitForSeconds(kBeforeInWave);

  ShowMessage(kInWaveText);
  // Either outcome moves the tutorial on; a failure changes only the message below and does not
  // repeat the task.
  co_await tl::WaitUntil(
      [] { return Status() == OnBoardStatus::InWaveCompleted || Status() == OnBoardStatus::InWaveFailed; });
  ShowMessage(Status() == OnBoardStatus::InWaveFailed ? kInWaveFailedText : kInWaveDoneText);
  co_await tl::WaitForSeconds(timeBetweenScreens);

  ShowMessage(kAirStuntText);
  // Must follow ShowMessage, which sets its own time scale and would overwrite this one.
  tl::Time::SetTimeScale(kFrozen);
  GameManager::AirStuntEvent.Raise(true);
  delayForAirStunt = true;
  co_await Until(OnBoardStatus::AirStunt);

  GameManager::AirStuntEvent.Raise(false);
  // Has to be cleared before Completed is set below; otherwise Update, once its timer has run out,
  // would overwrite that status with AirStunt.
  delayForAirStunt = false;
  co_await tl::WaitForSeconds(kBeforeLastMessage);
  ShowMessage(kCompletedText);
  SetStatus(OnBoardStatus::Completed);
  // Steps does not restore the speed after this message; the common next button does, through
  // ResumeOnTap, on the same tap.
  co_await Until(OnBoardStatus::Tap);

  LogOnBoarding("completed");
  if (LevelDataManager* level = LevelDataManager::Instance) level->ResetOnBoardingCompletion();
  if (GameManager* hub = GameManager::instance) {
    // From here OnFall returns early, so a fall during the last delay no longer stops this routine
    // and Finish still runs.
    hub->isOnBoarding = false;
    hub->onBoarding = "Y";  // the run's upload tells the server the tutorial is done
  }
  if (pauseBtn) pauseBtn->SetInteractable(true);
  co_await tl::WaitForSeconds(kBeforeNormalRun);
  Finish();
}

void OnBoardingController::Finish() {
  // What was ridden while learning does not count: the run proper starts from nothing.
  if (GameManager* hub = GameManager::instance) {
    hub->inGameRideDistance = 0.f;
    hub->inGameRideDistanceNew = 0.f;
    hub->inGameRideTime = 0.f;
    hub->SetInGameScore(0.f);
    hub->SetInGameScoreMultiplier(1);
    hub->InGameXPGained = 0;
  }
  if (LevelDataManager* level = LevelDataManager::Instance) {
    level->ChangeMovement(MovmentCaseType::MOVING, MovementCause::TutorialResumed);
  }
  guiding_ = false;
}
