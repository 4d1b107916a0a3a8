/*
 * These tests check the arithmetic of anchored rectangles: how anchors, pivot, position and size
 * become world corners, how canvas scaling and screen points map to them, and how values read from
 * a document are applied. Most expectations are worked out from a 400 × 200 parent centred on an
 * 800 × 600 screen, which spans 200 to 600 across and 200 to 400 up. World coordinates have y up,
 * screen points y down. Corners are read straight after a setter, without running a frame, so
 * rectangles have to be up to date on demand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/prefab/component_registry.hpp"
#include "ui_test_util.hpp"

namespace {

using namespace tl;
using tl::test::UiTest;

void ExpectNear(glm::vec2 actual, glm::vec2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

struct Placement {
  const char* name;
  glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  glm::vec2 bottomLeft, topRight;  // world px (y up) under a 400 × 200 parent centred on 800 × 600
};

class RectTransformPlacement : public UiTest {};

TEST_F(RectTransformPlacement, AnchorsPivotAndSizeGiveTheWorldCorners) {
  // With a point anchor the size delta is the size itself; with stretched anchors it is added to
  // the span between them. For the insets, 400 - 20 = 380 around the centre gives 210 to 590. For
  // the top bar, the anchor line at 400 less 5 puts the top at 395, and the height of 30 puts the
  // bottom at 365.
  const Placement cases[] = {
      {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {350, 275}, {450, 325}},
      {"bottom-left point", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}, {210, 220}, {240, 260}},
      {"top-right point", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, {540, 340}, {590, 390}},
      {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 200}, {600, 400}},
      {"stretch with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {210, 220}, {590, 380}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {0, 30}, {200, 365}, {600, 395}},
      {"pivot at the corner", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50}, {400, 300}, {500, 350}},
  };
  Canvas* canvas = MakeCanvas();
  RectTransform* parent = MakeRect("Parent", RectOf(canvas), {0, 0}, {400, 200});
  for (const Placement& c : cases) {
    RectTransform* rt = MakeRect(c.name, parent, {0, 0}, {0, 0});
    rt->SetAnchors(c.anchorMin, c.anchorMax);
    rt->SetPivot(c.pivot);
    // Position and size are set after the anchors and pivot, because their meaning depends on
    // both.
    rt->SetAnchoredPosition(c.anchoredPosition);
    rt->SetSizeDelta(c.sizeDelta);
    // Corner 0 is the bottom left and corner 2, diagonally opposite, the top right.
    const auto corners = rt->GetWorldCorners();
    ExpectNear(glm::vec2(corners[0]), c.bottomLeft, c.name);
    ExpectNear(glm::vec2(corners[2]), c.topRight, c.name);
  }
}

TEST_F(RectTransformPlacement, OffsetsSetTheEdgesAgainstTheAnchors) {
  Canvas* canvas = MakeCanvas();
  RectTransform* parent = MakeRect("Parent", RectOf(canvas), {0, 0}, {400, 200});
  RectTransform* rt = MakeRect("Child", parent, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  // Offsets run from each anchor to the matching corner: 200 + 10 and 200 + 20 for the lower one,
  // 600 - 30 and 400 - 40 for the upper one.
  rt->SetOffsetMin({10, 20});
  rt->SetOffsetMax({-30, -40});
  const auto corners = rt->GetWorldCorners();
  ExpectNear(glm::vec2(corners[0]), {210, 220}, "bottom-left");
  ExpectNear(glm::vec2(corners[2]), {570, 360}, "top-right");
  ExpectNear(rt->offsetMin(), {10, 20}, "offsetMin");
  ExpectNear(rt->offsetMax(), {-30, -40}, "offsetMax");
}

TEST_F(RectTransformPlacement, NestedRectsFollowWhenAParentResizesOrMoves) {
  Canvas* canvas = MakeCanvas();
  RectTransform* parent = MakeRect("Parent", RectOf(canvas), {0, 0}, {400, 200});
  RectTransform* middle = MakeRect("Middle", parent, {0, 0}, {-20, -20}, {0, 0}, {1, 1});
  RectTransform* leaf = MakeRect("Leaf", middle, {5, 5}, {10, 10}, {0, 0}, {0, 0});
  // Reading the corner before the parent changes matters: a rectangle remembered from this read
  // must not survive the changes below.
  ExpectNear(glm::vec2(leaf->GetWorldCorners()[0]), {210 + 5 - 5, 210 + 5 - 5}, "before");

  parent->SetSizeDelta({600, 400});
  parent->SetAnchoredPosition({50, 0});
  // The leaf's pivot sits 5 px inside the middle's bottom-left corner, which is 10 px inside the parent.
  ExpectNear(glm::vec2(leaf->GetWorldCorners()[0]), {400 + 50 - 300 + 10 + 5 - 5, 300 - 200 + 10 + 5 - 5}, "after");
  EXPECT_NEAR(middle->rect().width, 580, 1e-3f);
}

TEST_F(RectTransformPlacement, MovingThroughTheTransformMovesTheAnchoredPosition) {
  Canvas* canvas = MakeCanvas();
  RectTransform* parent = MakeRect("Parent", RectOf(canvas), {0, 0}, {400, 200});
  RectTransform* rt = MakeRect("Child", parent, {10, 0}, {20, 20});
  // The world move of (15, -5) is added to the anchored (10, 0). Both anchors sit at the parent's
  // centre, so shrinking the parent afterwards does not shift the child.
  rt->SetPosition(rt->position() + glm::vec3(15, -5, 0));
  ExpectNear(rt->anchoredPosition(), {25, -5}, "after SetPosition");
  // A later resize of the parent keeps the offset from the anchors.
  parent->SetSizeDelta({100, 100});
  ExpectNear(glm::vec2(rt->position()), {400 + 25, 300 - 5}, "after the parent resized");
}

struct Scaling {
  CanvasScaleMode mode;
  glm::vec2 reference;
  float match;
  float scaleFactor;
  float expected;
};

TEST_F(RectTransformPlacement, CanvasScalingFitsTheReferenceResolutionToTheScreen) {
  // A match of 0 follows the width and 1 the height. In the third case the width ratio would be
  // 800 / 400 = 2, but the height ratio 600 / 600 = 1 is used. The last case blends 0.5 and 1
  // equally as a geometric mean, the square root of 0.5, where a plain average would give 0.75.
  const Scaling cases[] = {
      {CanvasScaleMode::ConstantPixelSize, {800, 600}, 0, 2, 2},
      {CanvasScaleMode::ScaleWithScreenSize, {1600, 1200}, 0, 1, 0.5f},
      {CanvasScaleMode::ScaleWithScreenSize, {400, 600}, 1, 1, 1},
      {CanvasScaleMode::ScaleWithScreenSize, {400, 300}, 0, 1, 2},
      {CanvasScaleMode::ScaleWithScreenSize, {1600, 600}, 0.5f, 1, 0.70710678f},
  };
  for (const Scaling& c : cases) {
    Canvas* canvas = MakeCanvas();
    canvas->scaleMode = c.mode;
    canvas->referenceResolution = c.reference;
    canvas->matchWidthOrHeight = c.match;
    canvas->scaleFactor = c.scaleFactor;
    // The scale is read before any frame has run with this canvas, so the layout is asked for
    // directly.
    canvas->Layout();
    EXPECT_NEAR(canvas->scale(), c.expected, 1e-4f);
    // A stretched child covers the screen; a 100-unit square measures 100 × scale pixels.
    RectTransform* full = MakeRect("Full", RectOf(canvas), {0, 0}, {0, 0}, {0, 0}, {1, 1});
    ExpectNear(glm::vec2(full->GetWorldCorners()[0]), {0, 0}, "full bottom-left");
    ExpectNear(glm::vec2(full->GetWorldCorners()[2]), {800, 600}, "full top-right");
    RectTransform* square = MakeRect("Square", RectOf(canvas), {0, 0}, {100, 100});
    const RectF screen = RectTransformUtility::ScreenRect(*square);
    EXPECT_NEAR(screen.w, 100 * c.expected, 1e-3f);
    EXPECT_NEAR(screen.x + screen.w / 2, 400, 1e-3f);
    Destroy(canvas->gameObject());
    Frame();
  }
}

TEST_F(RectTransformPlacement, ScreenPointsConvertToLocalPoints) {
  Canvas* canvas = MakeCanvas();
  canvas->scaleFactor = 2;
  canvas->Layout();
  // Distances from the centre are halved by the scale of 2 and y is flipped: the screen point
  // (200, 200) gives (200 - 400) / 2 = -100 and (300 - 200) / 2 = 50. Two of the cases lie exactly
  // on a corner and count as inside.
  RectTransform* panel = MakeRect("Panel", RectOf(canvas), {0, 0}, {200, 100});  // 400 × 200 px on screen
  struct Case {
    glm::vec2 screen;
    glm::vec2 local;
    bool inside;
  } cases[] = {
      {{400, 300}, {0, 0}, true},        // the centre
      {{200, 200}, {-100, 50}, true},    // the top-left corner (screen y is down)
      {{600, 400}, {100, -50}, true},    // the bottom-right corner
      {{100, 300}, {-150, 0}, false},    // left of it
  };
  for (const Case& c : cases) {
    auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*panel, c.screen);
    ASSERT_TRUE(local.has_value());
    ExpectNear(*local, c.local, "local point");
    EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(*panel, c.screen), c.inside);
  }
  ExpectNear(RectTransformUtility::ScreenCenter(*panel), {400, 300}, "centre");
  // At zero scale the whole panel collapses to a point, so there is no inverse to take a screen
  // point back, and the result must be empty.
  panel->SetLocalScale({0, 0, 1});
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*panel, {400, 300}).has_value());
}

// Field readers need a resolver, but the fields read here are plain number arrays. Should a reader
// ask for an object after all, it gets null and an error text.
class NullResolver : public RefResolver {
 public:
  GameObject* ResolveObject(const json&, std::string& error) override {
    error = "no references here";
    return nullptr;
  }
};

TEST_F(RectTransformPlacement, DocumentFieldsGiveTheSameRectWhateverTheirOrder) {
  const ComponentType* type = ComponentRegistry::Instance().Find("RectTransform");
  ASSERT_NE(type, nullptr);
  ASSERT_TRUE(type->isTransform);
  // Applying offsets before the anchors and pivot they refer to is the hard case, and the reversed
  // pass does just that. Both passes must end with the lower corner at 200 + 10 and 200 + 20.
  const std::vector<std::pair<std::string, json>> fields = {
      {"anchorMin", json::array({0, 0})}, {"anchorMax", json::array({1, 1})}, {"pivot", json::array({0, 1})},
      {"offsetMin", json::array({10, 20})}, {"offsetMax", json::array({-30, -40})}};
  Canvas* canvas = MakeCanvas();
  RectTransform* parent = MakeRect("Parent", RectOf(canvas), {0, 0}, {400, 200});
  std::vector<Rect> rects;
  std::vector<glm::vec2> corners;
  for (bool reversed : {false, true}) {
    GameObject* go = CreateGameObject(reversed ? "Reversed" : "Forward", parent);
    // The type creates the component itself, and the cast relies on the type having been found
    // under this name.
    auto* rt = static_cast<RectTransform*>(type->add(*go));
    auto order = fields;
    if (reversed) std::reverse(order.begin(), order.end());
    NullResolver resolver;
    for (auto& [name, value] : order) {
      std::string error;
      ASSERT_TRUE(type->FindField(name)->read(*rt, value, resolver, error)) << name << ": " << error;
    }
    rects.push_back(rt->rect());
    corners.push_back(glm::vec2(rt->GetWorldCorners()[0]));
  }
  EXPECT_EQ(rects[0], rects[1]);
  ExpectNear(corners[0], {210, 220}, "forward");
  ExpectNear(corners[1], {210, 220}, "reversed");
}

// Rectangles are kept between reads: each change above a rectangle that was read must still reach it.
TEST_F(RectTransformPlacement, AStretchedRectFollowsEveryChangeAboveItAfterItWasRead) {
  Canvas* canvas = MakeCanvas();
  RectTransform* top = MakeRect("Top", RectOf(canvas), {0, 0}, {400, 200});
  RectTransform* other = MakeRect("Other", RectOf(canvas), {0, 0}, {1000, 100});
  RectTransform* middle = MakeRect("Middle", top, {0, 0}, {-20, -20}, {0, 0}, {1, 1});
  RectTransform* leaf = MakeRect("Leaf", middle, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  const ComponentType* type = ComponentRegistry::Instance().Find("RectTransform");
  ASSERT_NE(type, nullptr);
  struct Step {
    const char* what;
    std::function<void()> change;
    glm::vec2 leafSize;
  };
  // Steps add up, and the size read in each one is what the next change must invalidate. The
  // middle keeps its size delta of -20 throughout, and the leaf fills the middle. Moving the top's
  // left edge by 100 leaves 500 - 20 = 480. Halving the anchor span gives 300 / 2 - 20 = 130, and
  // under the 1000 × 100 parent it is 500 - 20 = 480 by 100 - 20 = 80.
  const Step steps[] = {
      {"as made", [] {}, {380, 180}},
      {"the top resized", [&] { top->SetSizeDelta({600, 400}); }, {580, 380}},
      {"the top's edge moved", [&] { top->SetOffsetMin(top->offsetMin() + glm::vec2(100, 0)); }, {480, 380}},
      {"the top's size read from a document",
       [&] {
         NullResolver resolver;
         std::string error;
         ASSERT_TRUE(type->FindField("sizeDelta")->read(*top, json::array({300, 300}), resolver, error)) << error;
       },
       {280, 280}},
      {"the middle's anchors narrowed", [&] { middle->SetAnchors({0, 0}, {0.5f, 1}); }, {130, 280}},
      {"the middle moved under another parent", [&] { middle->transform()->SetParent(other, false); }, {480, 80}},
      {"the other parent's placement copied from the top", [&] { other->CopyPlacementFrom(*top); }, {130, 280}},
  };
  for (const Step& step : steps) {
    step.change();
    ExpectNear(leaf->rect().size(), step.leafSize, step.what);
  }
}

}  // namespace
