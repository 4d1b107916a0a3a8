#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "game/frame/hub_interfaces.hpp"

namespace tl {
class Slider;
class Transform;
template <class T>
class FieldSet;
}  // namespace tl
class StuntButton;

/// One stunt a button offers: its `Stunt` value and the button's picture (a sprite key).
struct StuntData {
  int stuntID = 0;
  std::string stuntSprite;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(StuntData, stuntID, stuntSprite)

/// The ordered stunts of one button.
struct StuntCollection {
  std::vector<StuntData> stuntData;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(StuntCollection, stuntData)

/// The selector's numbers by the character's XP level. The bar is counted in whole tenths, so a
/// button's cost and its threshold compare exactly.
struct StuntSelectionRules {
  static constexpr int kFullBar = 10;  // tenths

  /// How many buttons a character of `level` may use: 1 below level 2, level − 1 up to level 4, then 3.
  static int UsableButtons(int level);
  /// Whether button `index` is usable at `level`: the first always, the others once index + 1 < level.
  static bool IsUsable(int index, int level);
  /// What button `index` costs, in tenths of the bar: 2, 4 and 6.
  static int CostTenths(int index) { return 2 * index + 2; }
  /// How many stunts button `index` cycles through at `level`, at least 1 and at most `listSize`.
  static int CycleLength(int level, int index, int listSize);
  /// `value` (0 to 1) to the nearest tenth, halves to the even tenth; float noise below 1e-4 is
  /// ignored, so 0.35f rounds as the half it stands for.
  static int ToTenths(float value);
};

/// The stunt-energy bar and the stunt buttons of the run's HUD. The bar fills with the distance
/// ridden; a button whose cost the bar holds can be tapped to book its stunt on the surfer, pay the
/// cost and start its 10 s countdown. A click waiting to book keeps every button off, and only the
/// latest bar value is applied once the wait for a booked stunt or an announced land or boss is over.
class StuntSelection : public tl::Component, public IStuntSelector {
 public:
  static constexpr float kSliderSeconds = 0.3f;

  std::vector<StuntCollection> stuntCollection;  ///< one per button, in button order
  tl::Ref<StuntButton> button;                   ///< the template each button is copied from
  tl::Ref<tl::Transform> stuntButtonParent;
  tl::Ref<tl::Slider> energyBarSlider;
  std::vector<tl::Ref<StuntButton>> tempActiveButton;  ///< the usable buttons
  int playerLevel = 1;
  bool isStuntBtnSelected = false;
  bool isLandOrBossUpcoming = false;

  static void Describe(tl::FieldSet<StuntSelection>& f);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // IStuntSelector.
  float EnergyBarValue() const override { return static_cast<float>(energyTenths_) / StuntSelectionRules::kFullBar; }
  void OnStuntCompleted() override;
  void DisableActiveStuntButtons() override;
  void SetEnergySliderValue(float value) override;

  /// The bar in tenths.
  int EnergyTenths() const { return energyTenths_; }
  /// A click is waiting for the surfer to be free before its stunt is booked.
  bool ClickWaiting() const { return clickWaiting_; }
  /// Holds the buttons off for a land section or boss, or (forced) enables them by energy.
  void ToggleAllStuntBtns(bool isLandOrBossUpcoming, bool force);
  /// A button's click: books `stuntId` once the surfer is free.
  void OnStuntButtonClicked(int stuntId, int buttonIndex);

 private:
  tl::Routine DelayStuntButtonAction(int stuntId, int buttonIndex);
  tl::Routine UpdateEnergySlider();
  void StartEnergyUpdate(float value);
  void TweenSlider(float value);
  void EnableButtonsByEnergy();
  bool PlayerFallen() const;

  int energyTenths_ = 0;
  float pendingValue_ = 0.f;
  bool updateWaiting_ = false;
  bool clickWaiting_ = false;
  tl::RoutineHandle _updateEnergySliderCoroutine;
  tl::Subscription toggleSubscription_;
};
