#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/aspect_ratio_fitter.hpp"
#include "engine/ui/content_size_fitter.hpp"
#include "engine/ui/grid_layout_group.hpp"
#include "engine/ui/horizontal_layout_group.hpp"
#include "engine/ui/layout_element.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/vertical_layout_group.hpp"
#include "ui_test_util.hpp"

namespace {

using namespace tl;
using tl::test::UiTest;

/// A child's box relative to its parent's top-left corner, y down (as layouts think of it).
RectF BoxInParent(RectTransform& child) {
  const RectF c = RectTransformUtility::ScreenRect(child);
  const RectF p = RectTransformUtility::ScreenRect(*static_cast<RectTransform*>(child.parent()));
  return {c.x - p.x, c.y - p.y, c.w, c.h};
}

void ExpectBox(RectTransform& child, RectF expected, const std::string& what) {
  const RectF b = BoxInParent(child);
  EXPECT_NEAR(b.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(b.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(b.w, expected.w, 1e-3f) << what;
  EXPECT_NEAR(b.h, expected.h, 1e-3f) << what;
}

class Layout : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    canvas = MakeCanvas();
    panel = MakeRect("Panel", RectOf(canvas), {0, 0}, {300, 200});
  }
  std::vector<RectTransform*> Children(int n, glm::vec2 size) {
    std::vector<RectTransform*> out;
    for (int i = 0; i < n; ++i) out.push_back(MakeRect("Item" + std::to_string(i), panel, {0, 0}, size));
    return out;
  }
  Canvas* canvas = nullptr;
  RectTransform* panel = nullptr;
};

TEST_F(Layout, AVerticalGroupStacksItsChildrenTopDown) {
  auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->padding = {10, 20, 5, 0};
  group->spacing = 4;
  group->childControlHeight = false;
  group->childForceExpandHeight = false;
  auto items = Children(3, {50, 30});
  items[1]->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
  Frame();
  // Width is controlled and expanded: the inner width 300 - 30. Heights keep their 30.
  ExpectBox(*items[0], {10, 5, 270, 30}, "first");
  ExpectBox(*items[2], {10, 5 + 30 + 4, 270, 30}, "the ignored one leaves no gap");
  EXPECT_NEAR(group->preferredSize(1), 5 + 30 + 4 + 30, 1e-3f);
}

TEST_F(Layout, AHorizontalGroupSharesSpareWidthByFlexibleSize) {
  auto* group = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  group->spacing = 10;
  group->childForceExpandWidth = false;
  group->childAlignment = TextAnchor::MiddleCenter;
  group->childControlHeight = false;
  group->childForceExpandHeight = false;
  auto items = Children(2, {0, 40});
  auto* fixed = items[0]->gameObject()->AddComponent<LayoutElement>();
  fixed->preferredWidth = 90;
  auto* flexible = items[1]->gameObject()->AddComponent<LayoutElement>();
  flexible->preferredWidth = 50;
  flexible->flexibleWidth = 1;
  Frame();
  ExpectBox(*items[0], {0, 80, 90, 40}, "fixed, centred vertically");
  ExpectBox(*items[1], {100, 80, 200, 40}, "takes what is left");
}

TEST_F(Layout, AHorizontalGroupWithoutFlexibleChildrenAlignsThem) {
  auto* group = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  group->childForceExpandWidth = false;
  group->childControlWidth = false;
  group->childAlignment = TextAnchor::UpperRight;
  auto items = Children(2, {50, 40});
  Frame();
  ExpectBox(*items[0], {200, 0, 50, 200}, "right-aligned, full height");
  ExpectBox(*items[1], {250, 0, 50, 200}, "second");
}

TEST_F(Layout, AGridPlacesCellsByCornerAxisAndConstraint) {
  struct Case {
    const char* name;
    GridLayoutGroup::Constraint constraint;
    int count;
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::StartAxis axis;
    std::vector<glm::vec2> cells;  // top-left of each cell, from the panel's top-left
  } cases[] = {
      {"flexible fills rows", GridLayoutGroup::Constraint::Flexible, 4, GridLayoutGroup::Corner::UpperLeft,
       GridLayoutGroup::StartAxis::Horizontal, {{0, 0}, {110, 0}, {0, 60}, {110, 60}}},
      {"two columns", GridLayoutGroup::Constraint::FixedColumnCount, 3, GridLayoutGroup::Corner::UpperLeft,
       GridLayoutGroup::StartAxis::Horizontal, {{0, 0}, {110, 0}, {0, 60}}},
      {"from the upper right", GridLayoutGroup::Constraint::FixedColumnCount, 3, GridLayoutGroup::Corner::UpperRight,
       GridLayoutGroup::StartAxis::Horizontal, {{110, 0}, {0, 0}, {110, 60}}},
      {"columns first", GridLayoutGroup::Constraint::FixedRowCount, 3, GridLayoutGroup::Corner::UpperLeft,
       GridLayoutGroup::StartAxis::Vertical, {{0, 0}, {0, 60}, {110, 0}}},
  };
  for (const Case& c : cases) {
    RectTransform* grid = MakeRect(c.name, RectOf(canvas), {0, 0}, {210, 200});
    auto* g = grid->gameObject()->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 50};
    g->spacing = {10, 10};
    g->constraint = c.constraint;
    g->constraintCount = 2;
    g->startCorner = c.corner;
    g->startAxis = c.axis;
    std::vector<RectTransform*> items;
    for (int i = 0; i < c.count; ++i) items.push_back(MakeRect("Cell", grid, {0, 0}, {1, 1}));
    Frame();
    for (int i = 0; i < c.count; ++i) {
      ExpectBox(*items[i], {c.cells[i].x, c.cells[i].y, 100, 50}, std::string(c.name) + " #" + std::to_string(i));
    }
    Destroy(grid->gameObject());
    Frame();
  }
}

TEST_F(Layout, AContentSizeFitterGrowsAListToItsRows) {
  auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->spacing = 10;
  group->childControlHeight = false;
  group->childForceExpandHeight = false;
  panel->gameObject()->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  Children(5, {100, 40});
  Frame();
  EXPECT_NEAR(panel->rect().height, 5 * 40 + 4 * 10, 1e-3f);

  RectTransform* label = MakeRect("Label", RectOf(canvas), {0, 0}, {10, 10});
  auto* text = label->gameObject()->AddComponent<Text>();
  text->text = "twelve chars";
  auto* fitter = label->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->horizontalFit = fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  Frame();
  EXPECT_NEAR(label->rect().width, 120, 1e-3f);  // the test renderer measures 10 per character
  EXPECT_NEAR(label->rect().height, 14, 1e-3f);
}

TEST_F(Layout, AnAspectRatioFitterFitsOrCoversItsParent) {
  struct Case {
    AspectRatioFitter::AspectMode mode;
    float ratio;
    glm::vec2 size;
  } cases[] = {
      {AspectRatioFitter::AspectMode::FitInParent, 1, {200, 200}},
      {AspectRatioFitter::AspectMode::EnvelopeParent, 1, {300, 300}},
      {AspectRatioFitter::AspectMode::EnvelopeParent, 2, {400, 200}},
      {AspectRatioFitter::AspectMode::WidthControlsHeight, 3, {50, 50.f / 3}},
      {AspectRatioFitter::AspectMode::HeightControlsWidth, 0.5f, {25, 50}},
  };
  for (const Case& c : cases) {
    RectTransform* rt = MakeRect("Fitted", panel, {0, 0}, {50, 50});
    auto* fitter = rt->gameObject()->AddComponent<AspectRatioFitter>();
    fitter->aspectMode = c.mode;
    fitter->aspectRatio = c.ratio;
    Frame();
    EXPECT_NEAR(rt->rect().width, c.size.x, 1e-3f) << static_cast<int>(c.mode) << " " << c.ratio;
    EXPECT_NEAR(rt->rect().height, c.size.y, 1e-3f) << static_cast<int>(c.mode) << " " << c.ratio;
    if (c.mode == AspectRatioFitter::AspectMode::EnvelopeParent) {
      EXPECT_NEAR(RectTransformUtility::ScreenCenter(*rt).x, 400, 1e-3f);
    }
    Destroy(rt->gameObject());
    Frame();
  }
}

}  // namespace
