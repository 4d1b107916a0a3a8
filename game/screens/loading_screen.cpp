/*
 * Shows a loading bar that follows a fixed timed animation, not the progress of any work. Awake
 * builds one paused sequence, which Show restarts, Hide pauses and OnDestroy kills. Show also
 * draws a random tip, while the caption arrives separately as a screen message or through
 * updateCustomTxt.
 */
#include "game/screens/loading_screen.hpp"

#include "engine/core/random.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "game/frame/game_manager.hpp"

TL_REGISTER_COMPONENT(LoadingScreen);

namespace {
constexpr const char* kEllipsis = "...";
}

void LoadingScreen::Describe(tl::FieldSet<LoadingScreen>& f) {
  DescribeScreen(f);
  f.Ref("tipsTitleTxt", &LoadingScreen::tipsTitleTxt)
      .Ref("tipsDescTxt", &LoadingScreen::tipsDescTxt)
      .Ref("customLoadingTxt", &LoadingScreen::customLoadingTxt)
      .Ref("loadingSlider", &LoadingScreen::loadingSlider);
}

void LoadingScreen::Awake() {
  Screen_Base::Awake();
  tl::Slider* slider = loadingSlider.Get();
  if (!slider || !tl::TweenManager::TryCurrent()) return;
  tl::Ref<tl::Slider> target(slider);
  auto fill = [target](float to) {
    return tl::Tweens::To([target] { return target ? target->value() : 0.f; },
                          [target](float v) {
                            if (target) target->SetValue(v);
                          },
                          to, kFillSeconds);
  };
  sq = tl::Tweens::NewSequence();
  // Each fill names only its end value, so the second carries on from where the first left the
  // slider.
  sq.Append(fill(kFirstFill)).AppendInterval(kFillPause).Append(fill(1.f));
  sq.SetUnscaled().SetAutoKill(false).SetLink(LifeToken());
  sq.Pause();
}

void LoadingScreen::Show() {
  // A new tip is drawn only when the screen was hidden; calling Show while it is up keeps the tip
  // and just restarts the bar.
  if (!gameObject()->activeSelf()) {
    gameObject()->SetActive(true);
    const GameManager* hub = GameManager::instance;
    if (hub && !hub->gametips.empty()) {
      const int count = static_cast<int>(hub->gametips.size());
      // Relies on the integer Range leaving out its upper bound: three tips give index 0, 1 or 2.
      const Gametip& tip = hub->gametips[static_cast<std::size_t>(tl::Random::Range(0, count))];
      if (tl::Text* title = tipsTitleTxt.Get()) title->text = tip.title;
      if (tl::Text* desc = tipsDescTxt.Get()) desc->text = tip.desc;
    }
  }
  sq.Restart();
}

void LoadingScreen::Hide(std::function<void()> OnAnimComplete) {
  sq.Pause();
  Screen_Base::Hide(std::move(OnAnimComplete));
}

void LoadingScreen::OnReceiveMessage(const ScreenMessage& params) {
  if (params.empty()) return;
  // The pointer form of any_cast gives null on another type and does not throw, so a first item
  // that is a `const char*`, like an empty string, leads to the default text.
  const auto* text = std::any_cast<std::string>(&params[0]);
  const std::string value = text && !text->empty() ? *text : kDefaultText;
  if (tl::Text* label = customLoadingTxt.Get()) label->text = value + kEllipsis;
}

void LoadingScreen::updateCustomTxt(const std::string& value) {
  // Has no default, unlike OnReceiveMessage: an empty value leaves just the dots.
  if (tl::Text* label = customLoadingTxt.Get()) label->text = value + kEllipsis;
}

void LoadingScreen::OnDestroy() {
  sq.Kill();
  Screen_Base::OnDestroy();
}
