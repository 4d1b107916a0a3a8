#pragma once
#include <functional>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/tween/tween.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class RectTransform;
class Toggle;
}  // namespace tl
class AppRatingBehaviour;
class CustomButton;

/// Asks the player to rate the game (`ScreenName::RateUsNowScreen`): rate now, or no thanks with a
/// switch that stops further prompts. The run hub decides when it opens.
class RateNowScreen : public Screen_Base_Anim {
 public:
  static constexpr const char* kShouldAskForReviewKey = "ShouldAskForReview";
  static constexpr float kPanelInSeconds = 0.5f;
  static constexpr float kPanelHiddenX = -1400.f;  // anchored x the panel slides in from
  static constexpr float kPanelOutY = 200.f;
  static constexpr float kPanelOutSeconds = 0.3f;
  static constexpr float kRateNowSeconds = 1.f;    // s before the screen closes after rate now

  tl::Ref<tl::Toggle> dontShowAgainTgl;
  tl::Ref<tl::RectTransform> mainPanelRect;
  tl::Ref<AppRatingBehaviour> appRatingBehaviour;
  tl::Ref<CustomButton> rateNowBtn, noThanksBtn;

  static void Describe(tl::FieldSet<RateNowScreen>& f);

  void Awake() override;
  void OnDestroy() override;
  void Show() override;
  void DeviceBack() override;

  void OnClick_RateNow();
  void OnClick_NoThanks();

 private:
  tl::Routine RateNow();
  void StopAsking();
  /// The back key's own step: the previous screen, the panel sliding away.
  void Leave();

  tl::Tween panelTween_;
  std::vector<tl::Subscription> buttonSubscriptions_;
};
