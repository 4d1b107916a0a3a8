#pragma once
#include <string>

#include "engine/tween/sequence.hpp"
#include "game/screens/screen_base.hpp"

namespace tl {
class Slider;
class Text;
}  // namespace tl

/// The full loading overlay: a game tip, a custom line ("LOADING...") and a slider that fills while
/// it is up. Never on the navigator's stack.
class LoadingScreen : public Screen_Base {
 public:
  static constexpr float kFirstFill = 0.7f;
  static constexpr float kFillSeconds = 1.f;   // s, unscaled, each of the two fills
  static constexpr float kFillPause = 0.2f;    // s, unscaled, between them
  static constexpr const char* kDefaultText = "LOADING";

  tl::Ref<tl::Text> tipsTitleTxt;
  tl::Ref<tl::Text> tipsDescTxt;
  tl::Ref<tl::Text> customLoadingTxt;
  tl::Ref<tl::Slider> loadingSlider;
  tl::Sequence sq;

  LoadingScreen() { _screenName = ScreenName::LoadingScreen; }
  static void Describe(tl::FieldSet<LoadingScreen>& f);

  void Awake() override;
  void Show() override;
  void Hide(std::function<void()> OnAnimComplete) override;
  /// [text]: the custom line, "LOADING" when the text is empty; an empty message is ignored.
  void OnReceiveMessage(const ScreenMessage& params) override;
  void updateCustomTxt(const std::string& value);
  void OnDestroy() override;
};
