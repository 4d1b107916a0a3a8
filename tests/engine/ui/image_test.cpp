/*
 * Checks the triangles that images produce and the draw calls that a canvas sends to the renderer.
 * Most tests fill a mesh directly and measure it by total area and by points that must or must not
 * be covered, which leaves the exact triangulation free. The last one runs whole frames and reads
 * the recorded draws, where group alpha, masks and sibling order come together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/canvas_group.hpp"
#include "engine/ui/mask.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "ui_test_util.hpp"

namespace {

using namespace tl;
using tl::test::UiTest;

// Adds half the absolute cross product of each triangle, so the winding does not matter.
// Overlapping triangles count twice, which makes the area checks catch overlaps as well as gaps.
float Area(const UiMesh& mesh) {
  float area = 0;
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const glm::vec2 a = mesh.vertices[mesh.indices[i]].position, b = mesh.vertices[mesh.indices[i + 1]].position,
                    c = mesh.vertices[mesh.indices[i + 2]].position;
    area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  return area;
}

bool Covers(const UiMesh& mesh, glm::vec2 p) {
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const glm::vec2 a = mesh.vertices[mesh.indices[i]].position, b = mesh.vertices[mesh.indices[i + 1]].position,
                    c = mesh.vertices[mesh.indices[i + 2]].position;
    auto side = [&](glm::vec2 u, glm::vec2 v) { return (v.x - u.x) * (p.y - u.y) - (p.x - u.x) * (v.y - u.y); };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    // The point is outside a triangle only when its edges disagree on the side. This accepts both
    // windings, and a point exactly on an edge counts as covered.
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

class ImageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    canvas = MakeCanvas();
    rect = MakeRect("Image", RectOf(canvas), {0, 0}, {200, 100});  // local x -100..100, y -50..50
    image = rect->gameObject()->AddComponent<UiImage>();
    // The handle is just a value to find again in the mesh, and the 64 by 32 size gives the 2:1
    // shape that the aspect test relies on.
    image->sprite = Sprite::FromTexture(TextureHandle{7}, {64, 32});
  }
  Canvas* canvas = nullptr;
  RectTransform* rect = nullptr;
  UiImage* image = nullptr;
};

TEST_F(ImageTest, FillAmountsCoverTheirShareFromTheOrigin) {
  struct Case {
    const char* name;
    FillMethod method;
    // The edge where the fill starts, counted per method: horizontal 0 is left and 1 right,
    // vertical 0 is bottom and 1 top, radial 0 is bottom, 2 top and 3 left.
    int origin;
    bool clockwise;
    float amount;
    glm::vec2 inside, outside;  // local points that must and must not be covered
  } cases[] = {
      {"left third", FillMethod::Horizontal, 0, true, 1.f / 3, {-90, 0}, {0, 0}},
      {"right quarter", FillMethod::Horizontal, 1, true, 0.25f, {90, 0}, {0, 0}},
      {"bottom half", FillMethod::Vertical, 0, true, 0.5f, {0, -25}, {0, 25}},
      {"top fifth", FillMethod::Vertical, 1, true, 0.2f, {0, 45}, {0, 25}},
      {"radial eighth from the bottom, clockwise", FillMethod::Radial360, 0, true, 0.125f, {-50, -45}, {50, -45}},
      {"radial quarter from the bottom, anticlockwise", FillMethod::Radial360, 0, false, 0.25f, {50, -25}, {-50, -25}},
      {"radial half from the top", FillMethod::Radial360, 2, true, 0.5f, {50, 0}, {-50, 0}},
      {"radial three quarters from the left", FillMethod::Radial360, 3, true, 0.75f, {0, 40}, {-50, -25}},
      {"radial full", FillMethod::Radial360, 1, true, 1.f, {-99, -49}, {0, 60}},
  };
  image->type = ImageType::Filled;
  for (const Case& c : cases) {
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    image->SetFillAmount(c.amount);
    UiMesh mesh;
    image->PopulateMesh(mesh, Color::White());
    // Radial angles are taken as if the rect were square. An eighth from the bottom ends at the
    // corner (-100, -50) and covers 100 * 50 / 2 = 2500, an eighth of 20000; a true 45 degrees
    // would cover only 1250.
    EXPECT_NEAR(Area(mesh), 200 * 100 * c.amount, 1e-2f) << c.name;
    EXPECT_TRUE(Covers(mesh, c.inside)) << c.name;
    EXPECT_FALSE(Covers(mesh, c.outside)) << c.name;
    EXPECT_EQ(mesh.texture, TextureHandle{7});
  }
  // An empty fill gives no triangles at all, and an amount above 1 is stored as 1.
  image->SetFillAmount(0);
  UiMesh empty;
  image->PopulateMesh(empty, Color::White());
  EXPECT_TRUE(empty.indices.empty());
  image->SetFillAmount(3);
  EXPECT_EQ(image->fillAmount(), 1);
}

TEST_F(ImageTest, HorizontalFillCutsTheTextureWithTheRectangle) {
  image->type = ImageType::Filled;
  image->fillOrigin = 1;
  image->SetFillAmount(0.25f);
  UiMesh mesh;
  image->PopulateMesh(mesh, Color::White());
  float minU = 1, maxU = 0;
  for (const Vertex& v : mesh.vertices) minU = std::min(minU, v.uv.x), maxU = std::max(maxU, v.uv.x);
  // The right quarter of the rect shows the right quarter of the texture, so the picture is cut
  // off and not squeezed.
  EXPECT_NEAR(minU, 0.75f, 1e-5f);
  EXPECT_NEAR(maxU, 1.f, 1e-5f);
}

TEST_F(ImageTest, SlicedKeepsTheBorderAndPreserveAspectCentres) {
  image->type = ImageType::Sliced;
  image->sprite.border = {8, 8, 8, 8};
  UiMesh sliced;
  image->PopulateMesh(sliced, Color::White());
  EXPECT_EQ(sliced.vertices.size(), 16u);
  EXPECT_NEAR(Area(sliced), 200 * 100, 1e-2f);
  bool hasInnerLine = false;
  for (const Vertex& v : sliced.vertices) hasInnerLine = hasInnerLine || std::abs(v.position.x - (-92)) < 1e-3f;
  EXPECT_TRUE(hasInnerLine) << "the left border stays 8 units wide";

  image->type = ImageType::Simple;
  image->preserveAspect = true;  // a 2:1 sprite in a 2:1 rect fills it; in a square it is letterboxed
  rect->SetSizeDelta({100, 100});
  UiMesh fitted;
  image->PopulateMesh(fitted, Color::White());
  // Fitted into a 100 by 100 square, the 2:1 sprite becomes 100 by 50 and covers y -25..25, so 20
  // is inside and 30 is not.
  EXPECT_NEAR(Area(fitted), 100 * 50, 1e-2f);
  EXPECT_TRUE(Covers(fitted, {0, 20}));
  EXPECT_FALSE(Covers(fitted, {0, 30}));
}

TEST_F(ImageTest, CanvasGroupsFadeTheSubtreeAndMasksClipIt) {
  auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
  group->alpha = 0.5f;
  image->color = {1, 0, 0, 0.8f};
  // Wider than the 200 unit mask, so the text's rect reaches past the clip on both sides.
  RectTransform* inner = MakeRect("Inner", rect, {0, 0}, {400, 20});
  inner->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  auto* label = inner->gameObject()->AddComponent<Text>();
  label->text = "clipped";
  rect->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
  RectTransform* raw = MakeRect("Raw", RectOf(canvas), {0, 0}, {50, 50});
  auto* rawImage = raw->gameObject()->AddComponent<RawImage>();
  rawImage->uvRect = {0.5f, 0, 1, 1};
  Frame();

  ASSERT_EQ(renderer.draws.size(), 2u) << "the mask's own graphic is hidden";
  const auto& text = renderer.draws[0];
  EXPECT_EQ(text.kind, "text");
  // Nested groups multiply: 0.5 from the canvas times 0.5 from the inner object.
  EXPECT_NEAR(text.color.a, 0.25f, 1e-5f);
  ASSERT_TRUE(text.clip.has_value());
  // The mask's 200 by 100 rect around screen (400, 300), with the top-left corner first.
  EXPECT_EQ(*text.clip, (RectF{300, 250, 200, 100}));
  const auto& quad = renderer.draws[1];
  EXPECT_EQ(quad.kind, "quad");
  EXPECT_FALSE(quad.clip.has_value()) << "a later sibling of the mask is not clipped";
  EXPECT_NEAR(quad.color.a, 0.5f, 1e-5f);
  EXPECT_EQ(quad.points[0], glm::vec2(375, 275)) << "top-left corner first";

  rect->gameObject()->GetComponent<Mask>()->showMaskGraphic = true;
  Frame();
  // The recorded draws start afresh with each frame. The mask's graphic is now drawn first,
  // beneath its children, with alpha 0.8 * 0.5 = 0.4.
  ASSERT_EQ(renderer.draws.size(), 3u);
  EXPECT_NEAR(renderer.draws[0].color.a, 0.4f, 1e-5f);
}

}  // namespace
