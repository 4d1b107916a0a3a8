/*
 * Turns bar values and button clicks into booked stunts, paid for in whole tenths of energy. Start
 * copies the template for the entries of the collection and keeps the usable copies. After that
 * two routines do the waiting: UpdateEnergySlider applies the newest bar value, and
 * DelayStuntButtonAction books a click when the surfer is free. They are kept apart by
 * clickWaiting_ and isStuntBtnSelected: the first covers a click until it is booked, the second
 * covers the booked stunt until OnStuntCompleted clears it and lets the buttons follow the energy
 * again.
 */
#include "game/player/stunt_selection.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/stunt_button.hpp"

// --- Rules.

int StuntSelectionRules::UsableButtons(int level) {
  if (level < 2) return 1;
  if (level <= 4) return level - 1;
  return 3;
}

// At level 3, index 1 passes (2 < 3) and index 2 does not (3 < 3), which matches the two buttons
// of UsableButtons(3).
bool StuntSelectionRules::IsUsable(int index, int level) { return index == 0 || index + 1 < level; }

int StuntSelectionRules::CycleLength(int level, int index, int listSize) {
  // The first button gains its second stunt at level 2, and each further three levels add one. At
  // level 6, index 0 gets 1 + 1 + 4 / 3 = 3, index 1 gets 1 + 3 / 3 = 2 and index 2 gets 1 + 2 / 3
  // = 1. The inner max keeps the clamp's bounds in order when the list is empty.
  const int n = level <= 1 ? 1 : 1 + (index == 0 ? 1 : 0) + (level - 2 - index) / 3;
  return std::clamp(n, 1, std::max(1, listSize));
}

int StuntSelectionRules::ToTenths(float value) {
  // Work in ten-thousandths first: 0.35f is 0.3499999940…, which is meant as a half.
  const long long units = std::llround(static_cast<double>(value) * 10000.0);
  long long tenths = units / 1000;
  long long rest = units % 1000;
  // Integer division truncates toward zero, so a negative remainder is moved to the tenth below
  // before rounding. The clamp at the end then brings negative results to 0.
  if (rest < 0) {
    rest += 1000;
    --tenths;
  }
  // An exact half goes to the even tenth: 0.35 is 3500 units, 3 and a half, and becomes 4, while
  // 0.25 is 2500 units and stays 2.
  if (rest > 500 || (rest == 500 && tenths % 2 != 0)) ++tenths;
  return static_cast<int>(std::clamp<long long>(tenths, 0, kFullBar));
}

// --- The selector.

void StuntSelection::Describe(tl::FieldSet<StuntSelection>& f) {
  f.Field("stuntCollection", &StuntSelection::stuntCollection)
      .Ref("button", &StuntSelection::button)
      .Ref("stuntButtonParent", &StuntSelection::stuntButtonParent)
      .Ref("energyBarSlider", &StuntSelection::energyBarSlider);
}
TL_REGISTER_COMPONENT(StuntSelection);

void StuntSelection::Awake() {
  if (GameManager* hub = GameManager::instance) hub->stuntSelection.Set(this, this);
  toggleSubscription_ =
      GameManager::ToggleStuntEvent.Subscribe([this](bool upcoming, bool force) { ToggleAllStuntBtns(upcoming, force); });
}

void StuntSelection::Start() {
  playerLevel = GameDataManager::instance ? GameDataManager::instance->char_details.xp_level : 1;
  if (tl::Slider* slider = energyBarSlider.Get()) energyTenths_ = StuntSelectionRules::ToTenths(slider->value());
  StuntButton* tmpl = button.Get();
  if (!tmpl) {
    tl::Log::Warn("the stunt selector has no button template; the run has no stunt buttons");
    return;
  }
  tl::Transform* parent = stuntButtonParent ? stuntButtonParent.Get() : transform();
  for (int i = 0; i < static_cast<int>(stuntCollection.size()); ++i) {
    StuntButton* copy = tl::Instantiate(tmpl, parent);
    if (!copy) continue;
    copy->gameObject()->SetName("StuntButton" + std::to_string(i));
    copy->gameObject()->SetActive(true);
    const bool usable = StuntSelectionRules::IsUsable(i, playerLevel);
    copy->Init(i, stuntCollection[i].stuntData, parent,
               [this](int stunt, int index) { OnStuntButtonClicked(stunt, index); }, usable);
    copy->playerLevel = playerLevel;
    // Unusable buttons still exist in the HUD, but they stay out of this list, so the energy
    // updates here don't enable them.
    if (usable) tempActiveButton.emplace_back(copy);
  }
}

void StuntSelection::OnDestroy() {
  toggleSubscription_ = {};
  GameManager* hub = GameManager::instance;
  // Another selector may have registered since, and its entry must survive this one's destruction.
  if (hub && hub->stuntSelection.Get() == this) hub->stuntSelection.Clear();
}

bool StuntSelection::PlayerFallen() const { return RunHooks::World().GetPlayerState() == PlayerState::FALL; }

void StuntSelection::TweenSlider(float value) {
  tl::Slider* slider = energyBarSlider.Get();
  if (!slider) return;
  // The tween started below is tagged with the slider as its target, which is how this call finds
  // the previous one. Otherwise two tweens could pull the bar to different values.
  tl::Tweens::Kill(slider);
  tl::DOValue(slider, value, kSliderSeconds).SetUnscaled().SetTarget(slider).SetLink(LifeToken());
}

void StuntSelection::EnableButtonsByEnergy() {
  for (auto& b : tempActiveButton) {
    if (StuntButton* sb = b.Get()) sb->ToggleBtnActionOnEnergyLvl(energyTenths_);
  }
}

void StuntSelection::DisableActiveStuntButtons() {
  for (auto& b : tempActiveButton) {
    if (StuntButton* sb = b.Get()) sb->DisableButton();
  }
}

void StuntSelection::SetEnergySliderValue(float value) {
  TweenSlider(value);
  // The latest value wins: a waiting update applies it when its wait is over.
  pendingValue_ = value;
  // While the player is fallen the slider still moves, but energyTenths_ and the buttons stay as
  // they are.
  if (updateWaiting_ || PlayerFallen()) return;
  StartEnergyUpdate(value);
}

void StuntSelection::StartEnergyUpdate(float value) {
  pendingValue_ = value;
  StopRoutine(_updateEnergySliderCoroutine);
  // Set before the routine starts, because the routine clears it; setting it afterwards would undo
  // that if the routine finished at once.
  updateWaiting_ = true;
  _updateEnergySliderCoroutine = StartRoutine(UpdateEnergySlider());
}

tl::Routine StuntSelection::UpdateEnergySlider() {
  // A click waiting to book counts as a booked stunt: the buttons stay off until it is done.
  co_await tl::WaitUntil([this] { return !isStuntBtnSelected && !clickWaiting_ && !isLandOrBossUpcoming; });
  // The player may have fallen during the wait. The value is then dropped, but the flag is still
  // cleared so that a later value can start a new update.
  if (!PlayerFallen()) {
    energyTenths_ = StuntSelectionRules::ToTenths(pendingValue_);
    EnableButtonsByEnergy();
  }
  updateWaiting_ = false;
  _updateEnergySliderCoroutine = {};
}

void StuntSelection::OnStuntCompleted() {
  isStuntBtnSelected = false;
  if (updateWaiting_ || PlayerFallen()) return;
  // Feeds the current energy back in, so the buttons that the booking switched off are judged
  // again. An update that is already waiting does this itself.
  StartEnergyUpdate(EnergyBarValue());
}

void StuntSelection::ToggleAllStuntBtns(bool upcoming, bool force) {
  isLandOrBossUpcoming = upcoming;
  // A forced call follows energy unless a click or a booked stunt holds the buttons. An unforced
  // call with `upcoming` false enables nothing directly; it just releases an update waiting on the
  // flag.
  if (force) {
    if (!clickWaiting_ && !isStuntBtnSelected) EnableButtonsByEnergy();
  } else if (upcoming) {
    DisableActiveStuntButtons();
  }
}

void StuntSelection::OnStuntButtonClicked(int stuntId, int buttonIndex) {
  if (clickWaiting_ || isStuntBtnSelected) return;  // one booking at a time
  clickWaiting_ = true;
  StartRoutine(DelayStuntButtonAction(stuntId, buttonIndex));
}

tl::Routine StuntSelection::DelayStuntButtonAction(int stuntId, int buttonIndex) {
  StuntButton* clicked = nullptr;
  // `clicked` is looked up afresh on each run, since a button can disappear while the routine
  // waits. The clicked button loses its interactivity but keeps its opacity, while the others are
  // fully disabled.
  auto keepOthersOff = [this, buttonIndex, &clicked] {
    clicked = nullptr;
    for (auto& b : tempActiveButton) {
      StuntButton* sb = b.Get();
      if (!sb) continue;
      if (sb->_currentBtnId == buttonIndex) {
        clicked = sb;
        sb->SetInteractable(false);
      } else {
        sb->DisableButton();
      }
    }
  };
  keepOthersOff();
  co_await tl::WaitUntil([this] {
    const ISurfer& surfer = RunHooks::Surfer();
    return !isStuntBtnSelected && surfer.InWater() && surfer.customStunt() == Stunt::NONE;
  });
  keepOthersOff();
  if (clicked) {
    clicked->StartCountdown();
    // `stuntId` was taken at the click, so moving the button on doesn't change the stunt being
    // booked.
    clicked->NextStunt(playerLevel);
  }
  // Takes over from clickWaiting_ with no wait in between, so no second click can slip in. It is
  // set before OnStuntCollected, so a completion reported from inside that call would not be
  // overwritten.
  isStuntBtnSelected = true;
  clickWaiting_ = false;
  GameManager* hub = GameManager::instance;
  if (auto* machine = hub ? dynamic_cast<PlayerStateMachine*>(hub->playerStateMachine.Get()) : nullptr) {
    machine->OnStuntCollected(stuntId);
  } else {
    tl::Log::Warn("a stunt button was paid for, but no surfer is in the run to book it");
  }
  // A bar value that arrived while the click waited is the bar the cost is paid from.
  if (updateWaiting_) energyTenths_ = StuntSelectionRules::ToTenths(pendingValue_);
  // With 7 tenths in the bar, button 1 costs 4 and leaves 3, a bar value of 0.3.
  energyTenths_ = std::max(0, energyTenths_ - StuntSelectionRules::CostTenths(buttonIndex));
  RunHooks::World().OnStuntButtonClick();
  const float value = EnergyBarValue();
  // This also replaces pendingValue_, so an update that is still waiting applies the reduced
  // amount and does not bring back the energy just spent.
  SetEnergySliderValue(value);
  keepOthersOff();
}
