#pragma once
#include "engine/tween/tween.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/screens/screen_base.hpp"

/// The small loading overlay: an icon sweeping across a small backdrop, placed beside the profile
/// card when the profile is the current screen. Never on the navigator's stack; takes no messages.
class MiniLoadingScreen : public Screen_Base {
 public:
  static constexpr float kIconSweepSeconds = 1.5f;  // s, one sweep, repeated without end

  tl::Ref<tl::RectTransform> iconImage;
  tl::Ref<tl::RectTransform> bg_Image;

  MiniLoadingScreen() { _screenName = ScreenName::MiniLoadingScreen; }
  static void Describe(tl::FieldSet<MiniLoadingScreen>& f);

  void Show() override;
  void Hide(std::function<void()> OnAnimComplete) override;

 private:
  tl::Tween iconSweep;
};
