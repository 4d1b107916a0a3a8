/*
 * Runs a small overlay whose icon loops between two anchored points for as long as it is up. Show
 * starts the loop before it activates the object, then picks the backdrop's position from the
 * navigator's current screen. Hide ends the loop first and leaves deactivation and the callback to
 * the base class.
 */
#include "game/screens/mini_loading_screen.hpp"

#include "engine/tween/tweens.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(MiniLoadingScreen);

namespace {
constexpr glm::vec2 kIconFrom{112.f, -519.f};
constexpr glm::vec2 kIconTo{-78.f, 14.f};
constexpr glm::vec3 kBesideProfile{-245.f, -83.f, 0.f};
}  // namespace

void MiniLoadingScreen::Describe(tl::FieldSet<MiniLoadingScreen>& f) {
  DescribeScreen(f);
  f.Ref("iconImage", &MiniLoadingScreen::iconImage).Ref("bg_Image", &MiniLoadingScreen::bg_Image);
}

void MiniLoadingScreen::Show() {
  // A repeated Show while the overlay is up skips this block, so the running sweep does not jump
  // back to its start; the backdrop below is still placed again.
  if (!gameObject()->activeSelf()) {
    if (tl::RectTransform* icon = iconImage.Get(); icon && tl::TweenManager::TryCurrent()) {
      iconSweep.Kill();
      icon->SetAnchoredPosition(kIconFrom);
      tl::Ref<tl::RectTransform> target(icon);
      iconSweep = tl::Tweens::To([target] { return target ? target->anchoredPosition() : kIconFrom; },
                                 [target](const glm::vec2& p) {
                                   if (target) target->SetAnchoredPosition(p);
                                 },
                                 kIconTo, kIconSweepSeconds)
                      .SetLoops(-1, tl::LoopType::Restart)
                      .SetTarget(icon)
                      .SetLink(icon->LifeToken());
    }
    gameObject()->SetActive(true);
  }
  if (tl::RectTransform* bg = bg_Image.Get()) {
    const ScreensManager* navigator = ScreensManager::instance;
    const bool besideProfile = navigator && navigator->currentScreen() == ScreenName::ProfileScreen;
    bg->SetLocalPosition(besideProfile ? kBesideProfile : glm::vec3(0.f));
  }
}

void MiniLoadingScreen::Hide(std::function<void()> OnAnimComplete) {
  // With -1 loops the sweep never completes by itself, so it has to be ended here.
  iconSweep.Kill();
  Screen_Base::Hide(std::move(OnAnimComplete));
}
