/*
 * Runs the prompt that asks for a rating. Rate now hands over to AppRatingBehaviour, waits a
 * moment, ends further prompts and leaves; no thanks either ends them too or only stores the
 * moment of the refusal. Both the buttons and the back key finish in Leave, which returns to the
 * previous screen and slides the panel out.
 */
#include "game/rating/rate_now_screen.hpp"

#include "engine/core/game_object.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/frame/game_manager.hpp"
#include "game/rating/app_rating_behaviour.hpp"
#include "game/rating/review_moment.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"

TL_REGISTER_COMPONENT(RateNowScreen);

void RateNowScreen::Describe(tl::FieldSet<RateNowScreen>& f) {
  DescribeScreen(f);
  f.Field("show3DObjects", static_cast<bool RateNowScreen::*>(&Screen_Base_Anim::show3DObjects))
      .Ref("dontShowAgainTgl", &RateNowScreen::dontShowAgainTgl)
      .Ref("mainPanelRect", &RateNowScreen::mainPanelRect)
      .Ref("appRatingBehaviour", &RateNowScreen::appRatingBehaviour)
      .Ref("rateNowBtn", &RateNowScreen::rateNowBtn)
      .Ref("noThanksBtn", &RateNowScreen::noThanksBtn);
}

void RateNowScreen::Awake() {
  Screen_Base::Awake();
  tl::Ref<RateNowScreen> self(this);
  if (CustomButton* b = rateNowBtn.Get())
    buttonSubscriptions_.push_back(b->onClick.Subscribe([self] {
      if (self) self->OnClick_RateNow();
    }));
  if (CustomButton* b = noThanksBtn.Get())
    buttonSubscriptions_.push_back(b->onClick.Subscribe([self] {
      if (self) self->OnClick_NoThanks();
    }));
}

void RateNowScreen::OnDestroy() {
  panelTween_.Kill();
  Screen_Base::OnDestroy();
}

void RateNowScreen::Show() {
  Screen_Base_Anim::Show();
  if (tl::RectTransform* panel = mainPanelRect.Get()) {
    panelTween_.Kill();
    // Leave moves the panel up to `kPanelOutY`, so y is reset here as well; the tween below
    // changes only x.
    panel->SetAnchoredPosition({kPanelHiddenX, 0.f});
    panelTween_ = tl::DOAnchorPosX(panel, 0.f, kPanelInSeconds);
  }
}

// Sets the running game's copy and the stored one, so the answer holds now and after a restart.
void RateNowScreen::StopAsking() {
  if (GameManager* hub = GameManager::instance) hub->shouldAskForReview = 0;
  tl::PlayerPrefs::SetInt(kShouldAskForReviewKey, 0);
}

void RateNowScreen::OnClick_RateNow() { StartRoutine(RateNow()); }

// Calls Leave rather than DeviceBack, which would close an open popup and stay on this screen.
tl::Routine RateNowScreen::RateNow() {
  if (AppRatingBehaviour* rating = appRatingBehaviour.Get()) rating->RateAndReview();
  co_await tl::WaitForSeconds{kRateNowSeconds};
  StopAsking();
  // The review dialog may still be up: it stays, as the store's own would, while the screen leaves.
  Leave();
}

void RateNowScreen::OnClick_NoThanks() {
  const tl::Toggle* never = dontShowAgainTgl.Get();
  if (never && never->isOn()) {
    StopAsking();
  } else {
    // Uses the rating component's clock, so moments stored here and in RateAndReview agree. That
    // method reads the same key: for the next 45 days rate now opens the store page instead of the
    // in-app review.
    const AppRatingBehaviour* rating = appRatingBehaviour.Get();
    const std::time_t now = rating ? rating->now() : std::time(nullptr);
    tl::PlayerPrefs::SetString(AppRatingBehaviour::kLastClickedKey, ReviewMoment::Encode(now));
  }
  DeviceBack();
}

void RateNowScreen::DeviceBack() {
  // An open popup takes the back step for itself, and the screen stays until the next one.
  if (PopupManager::CloseIfOpen()) return;
  Leave();
}

void RateNowScreen::Leave() {
  Screen_Base::DeviceBack();
  if (tl::RectTransform* panel = mainPanelRect.Get()) {
    // Ends a slide-in that is still running before the way out starts.
    panelTween_.Kill();
    panelTween_ = tl::DOAnchorPosY(panel, kPanelOutY, kPanelOutSeconds);
  }
}
