#include "game/services/simulated_ad_view.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/text.hpp"
#include "game/screens/custom_button.hpp"

TL_REGISTER_COMPONENT(SimulatedAdView);

void SimulatedAdView::Describe(tl::FieldSet<SimulatedAdView>& f) {
  f.Ref("panel", &SimulatedAdView::panel)
      .Ref("countdownTxt", &SimulatedAdView::countdownTxt)
      .Ref("kindTxt", &SimulatedAdView::kindTxt)
      .Ref("adBtn", &SimulatedAdView::adBtn)
      .Ref("closeBtn", &SimulatedAdView::closeBtn)
      .Ref("skipBtn", &SimulatedAdView::skipBtn);
}

void SimulatedAdView::Awake() {
  tl::AdPresenter::Install(this);
  // Buttons that are not set are skipped. The handler goes through a Ref, so a click after this
  // view is gone does nothing.
  const auto listen = [this](const tl::Ref<CustomButton>& button, void (SimulatedAdView::*handler)()) {
    if (CustomButton* b = button.Get()) {
      tl::Ref<SimulatedAdView> self(this);
      buttonSubscriptions_.push_back(b->onClick.Subscribe([self, handler] {
        if (self) (self.Get()->*handler)();
      }));
    }
  };
  listen(adBtn, &SimulatedAdView::OnClickAd);
  listen(closeBtn, &SimulatedAdView::OnClickClose);
  listen(skipBtn, &SimulatedAdView::OnClickSkip);
  if (panel) panel->SetActive(false);
}

void SimulatedAdView::OnDestroy() {
  // Another view may have been installed since; that one is left in place.
  if (tl::AdPresenter::Current() == this) tl::AdPresenter::Install(nullptr);
  // An ad torn down with its view still reports its close, so its caller is not left waiting.
  if (showing_) Finish();
}

bool SimulatedAdView::Present(const tl::AdPresentation& ad, tl::AdViewCallbacks callbacks) {
  // On false the callbacks are dropped unused, so the caller must go by the return value. Refusing
  // a second ad also protects timeScaleBefore_, which would otherwise be saved as the 0 set below.
  if (showing_ || !panel) return false;
  ad_ = ad;
  callbacks_ = std::move(callbacks);
  showing_ = true;
  watched_ = false;
  clicked_ = false;
  elapsed_ = 0.f;
  // The ad covers the game the way a phone's ad screen does: the game stands still under it.
  timeScaleBefore_ = tl::Time::timeScale();
  tl::Time::SetTimeScale(0.f);
  panel->SetActive(true);
  panel->transform()->SetAsLastSibling();
  Refresh();
  return true;
}

void SimulatedAdView::Update() {
  if (!showing_) return;
  // Scaled time stands still at scale 0, so the countdown has to run on unscaled time.
  elapsed_ += tl::Time::unscaledDeltaTime();
  if (!watched_ && elapsed_ >= ad_.countdownSeconds) {
    watched_ = true;
    // The callback is taken out before it is called, so it runs at most once per ad.
    if (auto watched = std::exchange(callbacks_.watched, nullptr)) watched();
  }
  // The scripted viewers use the button handlers, with the same conditions as a real click.
  // Branches that may close the ad return at once, so Refresh does not touch the panel afterwards.
  switch (ad_.viewer) {
    case tl::AdViewer::Skip:
      if (elapsed_ >= kScriptedActionSeconds) return OnClickSkip();
      break;
    case tl::AdViewer::Click:
      if (!clicked_ && elapsed_ >= kScriptedActionSeconds) OnClickAd();
      if (watched_) return OnClickClose();
      break;
    case tl::AdViewer::Watch:
      if (watched_) return OnClickClose();
      break;
    case tl::AdViewer::Player:
      break;
  }
  Refresh();
}

void SimulatedAdView::Refresh() {
  const bool rewarded = ad_.kind == tl::AdUnitKind::Rewarded;
  // Rounded up, so with a 5-second countdown 4.2 seconds in still shows 1, not 0. The max keeps a
  // late frame from giving a negative number.
  const int left = static_cast<int>(std::ceil(std::max(0.f, ad_.countdownSeconds - elapsed_)));
  if (kindTxt) kindTxt->text = rewarded ? "REWARDED AD" : "AD";
  if (countdownTxt) {
    countdownTxt->text = watched_ ? (rewarded ? "Reward earned" : "You can close the ad")
                                  : (rewarded ? "Reward in " : "Close in ") + std::to_string(left);
  }
  if (closeBtn) closeBtn->gameObject()->SetActive(watched_);
  if (skipBtn) skipBtn->gameObject()->SetActive(rewarded && !watched_);
}

void SimulatedAdView::OnClickAd() {
  if (!showing_ || clicked_) return;
  clicked_ = true;
  if (auto clicked = std::exchange(callbacks_.clicked, nullptr)) clicked();
}

void SimulatedAdView::OnClickClose() {
  if (showing_ && watched_) Finish();
}

void SimulatedAdView::OnClickSkip() {
  // Allowed at any time for a rewarded ad; before the countdown ends, the close is reported with
  // watched_ false, so as not watched.
  if (showing_ && ad_.kind == tl::AdUnitKind::Rewarded) Finish();
}

// The state is put back before the caller hears of the close, so its callback can present the next
// ad at once. `closed` is moved to a local first, because callbacks_ is emptied before the call
// and may be filled again during it.
void SimulatedAdView::Finish() {
  showing_ = false;
  tl::Time::SetTimeScale(timeScaleBefore_);
  if (panel) panel->SetActive(false);
  auto closed = std::exchange(callbacks_.closed, nullptr);
  callbacks_ = {};
  if (closed) closed(watched_);
}
