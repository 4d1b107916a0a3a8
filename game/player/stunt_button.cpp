/*
 * Runs one stunt button between the energy bar and the code that books stunts. Init gives it a
 * list, an index and a click callback; ToggleBtnActionOnEnergyLvl then switches it on or off, and
 * a click passes the offered stunt and the index to the callback. StartCountdown and NextStunt are
 * separate steps for the owner to call after a booking. Enabled and interactable are distinct
 * states: a click drops interactivity but leaves enabled_ as it was.
 */
#include "game/player/stunt_button.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/ease.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"

void StuntButton::Describe(tl::FieldSet<StuntButton>& f) {
  f.Ref("button", &StuntButton::button)
      .Ref("spriteImage", &StuntButton::spriteImage)
      .Ref("timerSlider", &StuntButton::timerSlider)
      .Ref("energyIndicatorText", &StuntButton::energyIndicatorText)
      .Ref("canvasGroup", &StuntButton::canvasGroup);
}
TL_REGISTER_COMPONENT(StuntButton);

namespace {
bool InTutorial() { return GameManager::instance && GameManager::instance->isOnBoarding; }
}  // namespace

void StuntButton::Start() {
  if (GameDataManager::instance) playerLevel = GameDataManager::instance->char_details.xp_level;
  // A countdown that is already running keeps its fill; otherwise the bar starts empty.
  if (tl::UiImage* fill = timerSlider.Get(); fill && !countdown_.IsActive()) fill->SetFillAmount(0.f);
}

void StuntButton::OnDestroy() { countdown_.Kill(); }

void StuntButton::Init(int index, std::vector<StuntData> list, tl::Transform* parent,
                       std::function<void(int, int)> onClick, bool showPicture) {
  if (parent) transform()->SetParent(parent, false);
  if (tl::Text* cost = energyIndicatorText.Get()) cost->text = std::to_string(StuntSelectionRules::CostTenths(index));
  // The button starts disabled even when its picture is shown, and waits for an energy update to
  // enable it.
  DisableButton();
  _stunData = std::move(list);
  _currentBtnId = index;
  _currentStuntId = 0;
  onClick_ = std::move(onClick);
  if (tl::Button* b = button.Get()) clickSubscription_ = b->onClick.Subscribe([this] { OnClick(); });
  if (showPicture) ShowPicture();
}

void StuntButton::OnClick() {
  if (!Interactable() || _stunData.empty()) return;
  // Switched off before the callback runs, so a second click on the same Button stops at the check
  // above.
  SetInteractable(false);
  const int stunt = CurrentStuntId();
  if (onClick_) onClick_(stunt, _currentBtnId);
  if (GameManager* hub = GameManager::instance) {
    // The logged number is one below the stunt's value: stunt 3 is logged as stunt_id_2.
    hub->LogAnalyticsEvent("gameplay", "stunts", "stunt_id_" + std::to_string(stunt - 1));
    if (hub->isOnBoarding) hub->onBoardingStatus = OnBoardStatus::StuntInfo;
  }
}

int StuntButton::CurrentStuntId() const {
  if (_stunData.empty()) return 0;
  // The clamp keeps the index inside the list: index 4 in a list of three reads entry 2.
  return _stunData[std::clamp(_currentStuntId, 0, static_cast<int>(_stunData.size()) - 1)].stuntID;
}

void StuntButton::ShowPicture() {
  tl::UiImage* picture = spriteImage.Get();
  if (!picture || _stunData.empty()) return;
  const StuntData& entry = _stunData[std::clamp(_currentStuntId, 0, static_cast<int>(_stunData.size()) - 1)];
  picture->gameObject()->SetActive(true);
  if (picture->spriteKey() != entry.stuntSprite) picture->SetSpriteKey(entry.stuntSprite);
}

void StuntButton::SetInteractable(bool on) {
  if (tl::Button* b = button.Get()) b->SetInteractable(on);
  if (tl::CanvasGroup* group = canvasGroup.Get()) group->interactable = on;
}

bool StuntButton::Interactable() const {
  const tl::Button* b = button.Get();
  // Without a Button component the enabled flag answers instead.
  return b ? b->interactable() : enabled_;
}

void StuntButton::EnableButton() {
  enabled_ = true;
  SetInteractable(true);
  if (tl::CanvasGroup* group = canvasGroup.Get()) group->alpha = 1.f;
  ShowPicture();
  if (InTutorial()) GameManager::instance->onBoardingStatus = OnBoardStatus::StuntLoaded;
}

void StuntButton::DisableButton() {
  enabled_ = false;
  SetInteractable(false);
  if (tl::CanvasGroup* group = canvasGroup.Get()) group->alpha = kDisabledAlpha;
}

void StuntButton::ToggleBtnActionOnEnergyLvl(int energyTenths) {
  // The countdown ends before the fill is cleared, so a running tween can't write over the 0.
  countdown_.Complete();
  if (tl::UiImage* fill = timerSlider.Get()) fill->SetFillAmount(0.f);
  // Holding exactly the cost is enough: button 1 costs 4 tenths, so 4 enables it and 3 disables
  // it.
  if (energyTenths >= StuntSelectionRules::CostTenths(_currentBtnId)) {
    EnableButton();
  } else {
    DisableButton();
  }
}

void StuntButton::StartCountdown() {
  tl::UiImage* fill = timerSlider.Get();
  if (!fill) return;
  countdown_.Kill();
  fill->SetFillAmount(1.f);
  countdown_ = tl::DOFillAmount(fill, 0.f, kCountdownSeconds).SetEase(tl::Ease::Linear).SetLink(LifeToken());
}

void StuntButton::NextStunt(int level) {
  // CycleLength returns at least 1, so the remainder is defined even for an empty list. With a
  // cycle of 2 the index goes 0, 1, 0. The picture stays as it is until EnableButton shows the new
  // entry.
  const int n = StuntSelectionRules::CycleLength(level, _currentBtnId, static_cast<int>(_stunData.size()));
  _currentStuntId = (_currentStuntId + 1) % n;
}
