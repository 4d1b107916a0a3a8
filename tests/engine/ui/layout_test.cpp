/*
 * These tests pin down how layout components place and size rectangles, and when a frame has to
 * lay out again. A typical test adds a group or fitter to a rectangle under an 800 × 600 canvas,
 * runs Frame() so that layout takes place, then compares boxes in y-down coordinates relative to
 * the parent. The last two tests look at timing instead: a component's Update changes something in
 * mid-frame, and the recorded draws or a count of layout passes show whether layout ran again.
 * Nothing is placed until a frame has run, so expectations must come after Frame().
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "engine/ui/aspect_ratio_fitter.hpp"
#include "engine/ui/content_size_fitter.hpp"
#include "engine/ui/grid_layout_group.hpp"
#include "engine/ui/horizontal_layout_group.hpp"
#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/layout_element.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/vertical_layout_group.hpp"
#include "ui_test_util.hpp"

namespace {

using namespace tl;
using tl::test::UiTest;

/// A child's box relative to its parent's top-left corner, y down (as layouts think of it).
RectF BoxInParent(RectTransform& child) {
  // Both rectangles are in screen pixels, so the difference matches layout units only while the
  // canvas scale is 1. The cast is unchecked: the child's parent must be a RectTransform.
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
    // The base set-up has to run before anything is made. The panel is 300 × 200 and centred, and
    // the expected numbers in the tests derive from that size.
    UiTest::SetUp();
    canvas = MakeCanvas();
    panel = MakeRect("Panel", RectOf(canvas), {0, 0}, {300, 200});
  }
  // Items are made in index order, and that sibling order is the order in which the groups place
  // them, so expectations can go by index.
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
  // The padding reads left, right, top, bottom: 10 and 20 come off the width, and 5 pushes the
  // first row down.
  group->padding = {10, 20, 5, 0};
  group->spacing = 4;
  group->childControlHeight = false;
  group->childForceExpandHeight = false;
  auto items = Children(3, {50, 30});
  // The middle row is left out together with its spacing, so the last row starts at 5 + 30 + 4 =
  // 39 rather than 73.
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
  // The preferred widths and the gap take 90 + 50 + 10 = 150 of the 300. Only the second item is
  // flexible, so it gets the other 150 and ends up 200 wide, starting at 90 + 10 = 100.
  // Vertically, 40 in 200 leaves 80 above.
  Frame();
  ExpectBox(*items[0], {0, 80, 90, 40}, "fixed, centred vertically");
  ExpectBox(*items[1], {100, 80, 200, 40}, "takes what is left");
}

TEST_F(Layout, AHorizontalGroupWithoutFlexibleChildrenAlignsThem) {
  auto* group = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  group->childForceExpandWidth = false;
  group->childControlWidth = false;
  group->childAlignment = TextAnchor::UpperRight;
  // With no width control and no flexible item the two keep 50 each, and the 200 left over goes in
  // front of them. Height control and expansion stay at their defaults, which stretches both items
  // to the full 200.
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
  // The grid is 210 wide so that exactly two cells fit: 100 + 10 + 100. Neighbours are therefore
  // 110 apart across and 60 apart down. The constraint count of 2 means columns or rows depending
  // on the constraint; with two rows filled column by column, the third cell starts the second
  // column at (110, 0).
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
    // The finished grid is destroyed and a frame run before the next case builds its own.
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
  // Five rows of 40 and four gaps of 10 need 240, more than the panel's initial 200, so the check
  // fails if the fitter does nothing.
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
    // Covering the parent must spill over equally on both sides, so the centre stays at the
    // screen's centre.
    if (c.mode == AspectRatioFitter::AspectMode::EnvelopeParent) {
      EXPECT_NEAR(RectTransformUtility::ScreenCenter(*rt).x, 400, 1e-3f);
    }
    Destroy(rt->gameObject());
    Frame();
  }
}

// Drawing lays out again only when something layout reads changed after the frame's events were
// handled; each change below is made by a component's Update, between the two, and must show in
// the very frame that made it, exactly as the next frame (laid out afresh) shows it.
TEST_F(Layout, ChangesMadeDuringTheFrameShowInTheFrameDrawn) {
  struct Change : Component {
    std::function<void()> once;
    void Update() override {
      // The callback is taken out of the member before it is called, so a change runs in one frame
      // only and the following frame shows the settled result.
      if (once) std::exchange(once, nullptr)();
    }
  };
  auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->spacing = 4;
  group->childForceExpandHeight = false;
  auto rows = Children(3, {50, 30});
  std::vector<LayoutElement*> elements;
  for (RectTransform* row : rows) {
    row->gameObject()->AddComponent<UiImage>();
    elements.push_back(row->gameObject()->AddComponent<LayoutElement>());
    elements.back()->preferredHeight = 30;
  }
  auto* text = rows[0]->gameObject()->AddComponent<Text>();
  text->text = "row";
  RectTransform* label = MakeRect("Label", RectOf(canvas), {0, 150}, {10, 20});
  auto* caption = label->gameObject()->AddComponent<Text>();
  caption->text = "four";
  label->gameObject()->AddComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  // The underline stretches with its label and is drawn as an image, which makes a change of text
  // width visible in the compared points: "four" measures 40, "eleven char" 110.
  MakeRect("Underline", label, {0, 0}, {0, 0}, {0, 0}, {1, 1})->gameObject()->AddComponent<UiImage>();
  auto* change = CreateGameObject("Change")->AddComponent<Change>();

  struct Case {
    const char* name;
    std::function<void()> change;
    bool moves;  // whether the picture differs from the frame before
  };
  // The cases run in order and build on each other: a row can only be shown again after it was
  // hidden, and the doubled canvas scale stays for the last two. The font size case also sets the
  // element's preferred height to -1, since the fixed 30 would otherwise hide the text's own
  // height. The last two changes are undone by the group, so the picture must stay as it was.
  const std::vector<Case> cases = {
      {"a label's text", [&] { caption->text = "eleven char"; }, true},
      {"a label's font size", [&] { text->fontSize = 40, elements[0]->preferredHeight = -1; }, true},
      {"a row's preferred height", [&] { elements[1]->preferredHeight = 50; }, true},
      {"the group's spacing", [&] { group->spacing = 12; }, true},
      {"a row hidden", [&] { rows[1]->gameObject()->SetActive(false); }, true},
      {"a row shown again", [&] { rows[1]->gameObject()->SetActive(true); }, true},
      {"the rows' order", [&] { rows[2]->SetSiblingIndex(0); }, true},
      {"the panel's size", [&] { panel->SetSizeDelta({200, 200}); }, true},
      {"the canvas's scale", [&] { canvas->scaleFactor = 2; }, true},
      {"a row moved by hand is put back", [&] { rows[1]->SetAnchoredPosition({40, 40}); }, false},
      {"a row nudged through its transform is put back",
       [&] { rows[0]->SetLocalPosition(rows[0]->localPosition() + glm::vec3(25, 0, 0)); }, false},
  };
  // Only positions are collected, in drawing order. Other kinds of draw are skipped, so a change
  // must move some image to count as moving the picture.
  auto quads = [&] {
    std::vector<glm::vec2> points;
    for (const auto& d : renderer.draws) {
      if (d.kind == "quad" || d.kind == "geometry") points.insert(points.end(), d.points.begin(), d.points.end());
    }
    return points;
  };
  Frame(2);
  ASSERT_FALSE(quads().empty());
  for (const Case& c : cases) {
    // The first frame makes the change in Update and draws it; the second only lays out afresh.
    // Comparing with the earlier picture as well keeps a change without effect from passing
    // unnoticed.
    const auto before = quads();
    change->once = c.change;
    Frame();
    const auto drawn = quads();
    Frame();
    EXPECT_EQ(drawn, quads()) << c.name;
    EXPECT_EQ(drawn != before, c.moves) << c.name;
  }
}

// What a frame changes only away from the layout (a rectangle moved where no layout places it)
// leaves the frame laid out once; moving what a layout placed lays it out again for drawing.
TEST_F(Layout, DrawingLaysOutAgainOnlyWhenTheFrameChangedWhatLayoutUsesOrPlaces) {
  // Sitting on the panel beside the group, this is called whenever the panel is laid out, which
  // makes the number of layouts countable.
  struct Counter : Component, ILayoutController {
    int passes = 0;  // one per axis of each layout
    void SetLayout(int) override { ++passes; }
  };
  struct Mover : Component {
    RectTransform* what = nullptr;
    void Update() override {
      if (what) what->SetAnchoredPosition(what->anchoredPosition() + glm::vec2(1, 0));
    }
  };
  auto* counter = panel->gameObject()->AddComponent<Counter>();
  panel->gameObject()->AddComponent<VerticalLayoutGroup>();
  auto rows = Children(2, {50, 30});
  RectTransform* crab = MakeRect("Crab", RectOf(canvas), {100, 100}, {20, 20});
  auto* mover = CreateGameObject("Mover")->AddComponent<Mover>();
  const struct {
    const char* name;
    RectTransform* moved;
    int layouts;
  } cases[] = {{"nothing moves", nullptr, 1}, {"a free rectangle moves", crab, 1}, {"a row moves", rows[0], 2}};
  for (const auto& c : cases) {
    mover->what = c.moved;
    // Two frames let the switch to a new target settle before the count is reset. The mover keeps
    // moving its target in each frame, so the measured frame contains a move too. A moved row then
    // gives 2 layouts × 2 axes = 4 passes, a free rectangle 2.
    Frame(2);
    counter->passes = 0;
    Frame();
    EXPECT_EQ(counter->passes, 2 * c.layouts) << c.name;
  }

  // A rebuild of a tree with nothing to lay out still holds when nothing changed.
  LayoutRebuilder::Parts parts;
  LayoutRebuilder::Rebuild(*crab, &parts);
  EXPECT_EQ(parts.DigestNow(), parts.digest);
  EXPECT_TRUE(parts.DrivenStayed());
}

}  // namespace
