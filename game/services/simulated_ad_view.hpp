#pragma once
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/services/ad_presenter.hpp"

namespace tl {
class GameObject;
class Text;
template <class T>
class FieldSet;
}  // namespace tl
class CustomButton;

/// The simulated ad on screen: a panel over everything with a countdown, a close button once the
/// countdown has run out, a skip button during a rewarded ad's countdown, and the ad itself to tap.
/// A scripted viewer (watch, skip, click) acts by itself; otherwise the player taps. Counts real
/// time: the game stands still (time scale 0) while the ad is on screen.
class SimulatedAdView : public tl::Component, public tl::AdPresenter {
 public:
  static constexpr float kScriptedActionSeconds = 1.f;  // s of real time before a scripted skip or click

  tl::Ref<tl::GameObject> panel;
  tl::Ref<tl::Text> countdownTxt;
  tl::Ref<tl::Text> kindTxt;
  tl::Ref<CustomButton> adBtn, closeBtn, skipBtn;

  static void Describe(tl::FieldSet<SimulatedAdView>& f);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  bool Present(const tl::AdPresentation& ad, tl::AdViewCallbacks callbacks) override;
  bool showing() const { return showing_; }

  void OnClickAd();
  void OnClickClose();
  void OnClickSkip();

 private:
  void Refresh();
  void Finish();

  bool showing_ = false;
  bool watched_ = false;
  bool clicked_ = false;
  float elapsed_ = 0.f;  // s of real time since the ad appeared
  float timeScaleBefore_ = 1.f;
  tl::AdPresentation ad_;
  tl::AdViewCallbacks callbacks_;
  std::vector<tl::Subscription> buttonSubscriptions_;
};
