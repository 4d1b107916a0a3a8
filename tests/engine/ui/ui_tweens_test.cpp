/*
 * Runs the tween shortcuts for UI components on a real canvas and checks where the tweened
 * properties land. The fixture puts a panel under a root canvas; the tests attach components to
 * it, start tweens and advance them by ticking frames. One test follows values to half time and to
 * the end, the other ties a tween's life to its component.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/tween/tween_system.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "ui_test_util.hpp"

namespace {

using namespace tl;
using tl::test::UiTest;

class UiTweens : public UiTest {
 protected:
  void SetUp() override {
    // Created before the scene loads and reset after the engine has shut down, so the tween system
    // outlasts the objects being tweened.
    tweens = std::make_unique<TweenSystem>(engine);
    UiTest::SetUp();
    canvas = MakeCanvas();
    rect = MakeRect("Panel", RectOf(canvas), {0, 880}, {100, 100});
  }
  void TearDown() override {
    UiTest::TearDown();
    tweens.reset();
  }
  std::unique_ptr<TweenSystem> tweens;
  Canvas* canvas = nullptr;
  RectTransform* rect = nullptr;
};

TEST_F(UiTweens, ShortcutsMoveTheirPropertyToTheEnd) {
  auto* image = rect->gameObject()->AddComponent<UiImage>();
  auto* group = rect->gameObject()->AddComponent<CanvasGroup>();
  auto* label = rect->gameObject()->AddComponent<Text>();
  RectTransform* sliderRect = MakeRect("Slider", RectOf(canvas), {0, 0}, {100, 10});
  auto* slider = sliderRect->gameObject()->AddComponent<Slider>();
  std::vector<float> values;
  Subscription sub = slider->onValueChanged.Subscribe([&](float v) { values.push_back(v); });

  DOAnchorPosY(rect, 0, 1).SetEase(Ease::Linear);
  DOSizeDelta(rect, {300, 50}, 1).SetEase(Ease::Linear);
  DOFade(image, 0, 1).SetEase(Ease::Linear);
  DOFade(group, 0.5f, 1).SetEase(Ease::Linear);
  DOFillAmount(image, 0.25f, 1).SetEase(Ease::Linear);
  DOValue(slider, 1, 1).SetEase(Ease::Linear);
  DOCounter(label, 0, 120, 1).SetEase(Ease::Linear);
  // Half of a one-second linear tween: y falls from 880 to 440 and the counter climbs from 0 to
  // 60.
  Frame(30);
  EXPECT_NEAR(rect->anchoredPosition().y, 440, 1);
  EXPECT_EQ(label->text, "60");
  Frame(31);
  EXPECT_EQ(rect->anchoredPosition(), glm::vec2(0, 0));
  EXPECT_EQ(rect->sizeDelta(), glm::vec2(300, 50));
  EXPECT_EQ(image->color.a, 0);
  EXPECT_EQ(group->alpha, 0.5f);
  EXPECT_EQ(image->fillAmount(), 0.25f);
  EXPECT_EQ(slider->value(), 1);
  EXPECT_GT(values.size(), 10u) << "the slider notifies as it moves";
  EXPECT_EQ(label->text, "120");
}

TEST_F(UiTweens, ATweenDiesWithItsComponent) {
  auto* image = rect->gameObject()->AddComponent<UiImage>();
  Tween fade = DOFade(image, 0, 1);
  Tween move = DOAnchorPos(rect, {0, 0}, 1);
  Frame(5);
  Destroy(image);
  Frame(2);
  EXPECT_FALSE(fade.IsActive());
  EXPECT_TRUE(move.IsActive());
  // One tween is left to kill, since the fade ended with the image it was changing.
  EXPECT_EQ(DOKill(rect), 1);
  EXPECT_FALSE(move.IsActive());
}

}  // namespace
