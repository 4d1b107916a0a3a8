#pragma once
#include <functional>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/tween/tween.hpp"
#include "game/player/stunt_selection.hpp"

namespace tl {
class Button;
class CanvasGroup;
class Text;
class Transform;
class UiImage;
template <class T>
class FieldSet;
}  // namespace tl

/// One stunt button of the HUD: its picture, its cost label and its countdown fill. Disabled it is
/// half transparent and not interactive; enabled by energy once the bar holds its cost; after a
/// booking it counts down 10 s and moves on to its next stunt.
class StuntButton : public tl::Component {
 public:
  static constexpr float kCountdownSeconds = 10.f;
  static constexpr float kDisabledAlpha = 0.5f;

  tl::Ref<tl::Button> button;
  tl::Ref<tl::UiImage> spriteImage;
  tl::Ref<tl::UiImage> timerSlider;  ///< its fill shows the countdown
  tl::Ref<tl::Text> energyIndicatorText;
  tl::Ref<tl::CanvasGroup> canvasGroup;
  int playerLevel = 1;
  int _currentStuntId = 0;  ///< index into its list
  int _currentBtnId = 0;

  static void Describe(tl::FieldSet<StuntButton>& f);
  void Start() override;
  void OnDestroy() override;

  /// Puts the button under `parent` as button `index` offering `list`; a click calls `onClick` with
  /// (the current stunt, index). Only a usable button shows its picture.
  void Init(int index, std::vector<StuntData> list, tl::Transform* parent, std::function<void(int, int)> onClick,
            bool showPicture);
  void EnableButton();
  void DisableButton();
  /// Ends the countdown, then enables the button when the bar (in tenths) holds its cost.
  void ToggleBtnActionOnEnergyLvl(int energyTenths);
  /// The countdown fill runs from full to empty in 10 s.
  void StartCountdown();
  /// Moves on to the next stunt of its cycle at `level`.
  void NextStunt(int level);
  void SetInteractable(bool on);

  /// The stunt the button offers now.
  int CurrentStuntId() const;
  bool Enabled() const { return enabled_; }
  bool Interactable() const;
  const std::vector<StuntData>& stunts() const { return _stunData; }

 private:
  void ShowPicture();
  void OnClick();

  std::vector<StuntData> _stunData;
  std::function<void(int, int)> onClick_;
  tl::Subscription clickSubscription_;
  tl::Tween countdown_;
  bool enabled_ = false;
};
