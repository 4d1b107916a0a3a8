/*
 * These tests drive a scrolling viewport with simulated drags and clicks and check where the
 * content ends up. The fixture subscribes to the change event and records the vertical value of
 * each report, so tests can check both the movement and what was announced. Content 1000 high in a
 * 200 high view can travel 800, with the normalized position going from 1 at the top to 0 at the
 * bottom.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/rect_mask_2d.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/ui_image.hpp"
#include "ui_test_util.hpp"

namespace {

using namespace tl;
using tl::test::UiTest;

class ScrollRectTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Canvas* canvas = MakeCanvas();
    // A 200 × 200 viewport at the screen's centre (x 300..500, y 200..400 on screen) over a
    // 200 × 1000 column whose top starts at the viewport's top.
    view = MakeRect("View", RectOf(canvas), {0, 0}, {200, 200});
    view->gameObject()->AddComponent<UiImage>();
    view->gameObject()->AddComponent<RectMask2D>();
    content = MakeRect("Content", view, {0, 0}, {0, 1000}, {0, 1}, {1, 1});
    content->SetPivot({0.5f, 1.f});
    content->SetAnchoredPosition({0, 0});
    scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    // The handler writes into the fixture's list, so the subscription is declared after that list
    // and is destroyed before it.
    sub = scroll->onValueChanged.Subscribe([this](glm::vec2 v) { reported.push_back(v.y); });
    Frame();
  }
  RectTransform* view = nullptr;
  RectTransform* content = nullptr;
  ScrollRect* scroll = nullptr;
  std::vector<float> reported;
  Subscription sub;
};

TEST_F(ScrollRectTest, NormalizedPositionMapsTheContentEnds) {
  struct Case {
    float set, contentY;
  } cases[] = {{0.5f, 400}, {0, 800}, {1, 0}, {0.25f, 600}};
  for (const Case& c : cases) {
    scroll->SetVerticalNormalizedPosition(c.set);
    EXPECT_NEAR(content->anchoredPosition().y, c.contentY, 1e-2f) << c.set;
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.set, 1e-4f);
  }
  EXPECT_EQ(reported.size(), 4u) << "each move is reported once";
}

TEST_F(ScrollRectTest, DraggingScrollsClampedMovementStaysInside) {
  scroll->movementType = ScrollMovementType::Clamped;
  // Without inertia the content stops where the pointer does, which makes exact positions
  // checkable.
  scroll->inertia = false;
  Drag({400, 350}, {400, 250}, 5);  // up by 100 px: the content moves up, showing what is below
  EXPECT_NEAR(content->anchoredPosition().y, 100, 1e-2f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.f - 100.f / 800.f, 1e-4f);
  ASSERT_FALSE(reported.empty());
  EXPECT_NEAR(reported.back(), 0.875f, 1e-4f);

  // Following the pointer all the way would give 100 - 140 = -40, which clamping turns into 0.
  Drag({400, 250}, {400, 390}, 5);  // down past the top: held at the top
  EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-2f);
}

TEST_F(ScrollRectTest, ElasticContentSpringsBackAndInertiaCarriesOn) {
  Drag({400, 250}, {400, 350}, 5);  // pulled down past the top
  const float pulled = content->anchoredPosition().y;
  EXPECT_LT(pulled, 0);
  EXPECT_GT(pulled, -100) << "pulling past the edge moves the content less than the pointer";
  Frame(120);
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f);

  Drag({400, 390}, {400, 210}, 3);  // a fast flick up
  const float released = content->anchoredPosition().y;
  Frame(10);
  EXPECT_GT(content->anchoredPosition().y, released + 1) << "keeps moving after release";
  // The comparison after this is exact, so the speed has to drop to zero and not merely become
  // tiny.
  Frame(600);
  const float rest = content->anchoredPosition().y;
  Frame(10);
  EXPECT_EQ(content->anchoredPosition().y, rest) << "and comes to rest";
}

TEST_F(ScrollRectTest, ADragOverAButtonScrollsInsteadOfClicking) {
  RectTransform* row = MakeRect("Row", content, {0, -50}, {0, 100}, {0, 1}, {1, 1});
  row->gameObject()->AddComponent<UiImage>();
  int clicks = 0;
  row->gameObject()->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Frame();
  // Press and release both land on the row, which covers screen y 200 to 300, so only the drag
  // keeps this from being a click. The later tap at 220 still hits the row as long as the content
  // has scrolled less than 80.
  Drag({400, 250}, {400, 220}, 3);
  EXPECT_EQ(clicks, 0);
  Click({400, 220});
  EXPECT_EQ(clicks, 1) << "a tap still clicks";
}

}  // namespace
