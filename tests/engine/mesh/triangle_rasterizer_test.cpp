#include "engine/mesh/triangle_rasterizer.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tl {
namespace {

using Rgba = std::array<int, 4>;

Rgba At(TriangleRasterizer& r, std::span<const std::uint8_t> px, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * r.width() + x) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

std::array<Color, 3> Flat(const Color& c) { return {c, c, c}; }
constexpr std::array<glm::vec2, 3> kNoUv{};

const Color kRed = Color::FromBytes(255, 0, 0), kGreen = Color::FromBytes(0, 255, 0);

TEST(TriangleRasterizer, TheNearerSurfaceShowsAtEverySampleWhateverTheOrder) {
  // A flat red triangle at depth 0 and a green one crossing it: nearer on the left, farther on
  // the right. Whole-triangle painter's order would put one entirely over the other.
  const std::array<glm::vec3, 3> flat{glm::vec3{0, 0, 0}, {40, 0, 0}, {0, 40, 0}};
  const std::array<glm::vec3, 3> crossing{glm::vec3{0, 10, -5}, {40, 10, 5}, {0, 20, -5}};
  for (bool flatFirst : {true, false}) {
    SCOPED_TRACE(flatFirst ? "flat first" : "crossing first");
    TriangleRasterizer r;
    r.Begin(0, 0, 40, 40);
    if (flatFirst) r.Draw(flat, Flat(kRed), kNoUv, nullptr);
    r.Draw(crossing, Flat(kGreen), kNoUv, nullptr);
    if (!flatFirst) r.Draw(flat, Flat(kRed), kNoUv, nullptr);
    const auto px = r.Resolve();
    EXPECT_EQ(At(r, px, 5, 14), (Rgba{0, 255, 0, 255}));   // left: the crossing one is nearer
    EXPECT_EQ(At(r, px, 24, 12), (Rgba{255, 0, 0, 255}));  // right: the flat one is nearer
    EXPECT_EQ(At(r, px, 5, 30), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(r, px, 35, 35), (Rgba{0, 0, 0, 0}));      // nothing drawn: transparent
  }
}

TEST(TriangleRasterizer, EdgesGetPartialCoverageInTheirOwnColour) {
  TriangleRasterizer r;
  r.Begin(100, 50, 20, 20);  // the picture starts at screen (100, 50)
  r.Draw({glm::vec3{100, 50, 0}, {120, 70, 0}, {100, 70, 0}}, Flat(kRed), kNoUv, nullptr);
  const auto px = r.Resolve();
  EXPECT_EQ(At(r, px, 2, 15), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(r, px, 15, 2), (Rgba{0, 0, 0, 0}));
  // On the diagonal a pixel is half covered: the colour stays red (straight alpha), the alpha says how much.
  for (int i = 0; i < 20; ++i) {
    const Rgba diagonal = At(r, px, i, i);
    EXPECT_EQ(diagonal[0], 255) << i;
    EXPECT_GT(diagonal[3], 40) << i;
    EXPECT_LT(diagonal[3], 215) << i;
  }
}

TEST(TriangleRasterizer, TranslucentSurfacesBlendOverAndTexturesTint) {
  Image texture{2, 1, {255, 255, 255, 255, 0, 0, 255, 255}};  // white left, blue right
  TriangleRasterizer r;
  r.Begin(0, 0, 20, 20);
  const std::array<glm::vec3, 3> near{glm::vec3{0, 0, -1}, {40, 0, -1}, {0, 40, -1}};
  const std::array<glm::vec3, 3> far{glm::vec3{0, 0, 1}, {40, 0, 1}, {0, 40, 1}};
  r.Draw(far, Flat(Color::White()), {glm::vec2{0, 0}, {2, 0}, {0, 2}}, &texture);
  r.Draw(near, Flat(Color{0, 1, 0, 0.5f}), kNoUv, nullptr);
  const auto px = r.Resolve();
  EXPECT_EQ(At(r, px, 2, 2), (Rgba{127, 255, 127, 255}));  // half green over the texture's white
  EXPECT_EQ(At(r, px, 12, 2), (Rgba{0, 128, 127, 255}));   // half green over its blue
}

TEST(TriangleRasterizer, BrokenAndOutsideTrianglesDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TriangleRasterizer r;
  r.Begin(0, 0, 8, 8);
  r.Draw({glm::vec3{0, 0, 0}, {8, 8, 0}, {4, 4, 0}}, Flat(kRed), kNoUv, nullptr);      // no area
  r.Draw({glm::vec3{nan, 0, 0}, {8, 0, 0}, {0, 8, 0}}, Flat(kRed), kNoUv, nullptr);    // not finite
  r.Draw({glm::vec3{20, 20, 0}, {30, 20, 0}, {20, 30, 0}}, Flat(kRed), kNoUv, nullptr);  // off the picture
  for (std::uint8_t b : r.Resolve()) ASSERT_EQ(b, 0);
  r.Begin(0, 0, 1 << 20, -3);  // sizes are cut to the limits
  EXPECT_EQ(r.width(), TriangleRasterizer::kMaxSide);
  EXPECT_EQ(r.height(), 0);
  EXPECT_TRUE(r.Resolve().empty());
}

TEST(TriangleRasterizer, DrawingAllAtOnceGivesThePictureOfDrawingOneByOne) {
  // Triangles of every size that cross the bands' borders and each other, some translucent or
  // textured, some partly off the picture: the bands drawn side by side (each clearing and
  // resolving its own rows) must leave every pixel as drawing the same triangles one after
  // another in the same order does.
  Image texture{2, 2, {255, 255, 255, 255, 0, 0, 255, 128, 0, 255, 0, 255, 255, 0, 0, 255}};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(-20.f, 220.f), y(95.f, 260.f), z(-1.f, 1.f), unit(0.f, 1.f);
  std::vector<TriangleRasterizer::Triangle> triangles;
  for (int i = 0; i < 300; ++i) {
    TriangleRasterizer::Triangle& t = triangles.emplace_back();
    const glm::vec3 a{x(random), y(random), z(random)};
    const float size = i % 3 == 0 ? 80.f : 6.f;  // large ones span several bands
    t.screen = {a, a + glm::vec3{size * unit(random), size * unit(random), z(random)},
                a + glm::vec3{-size * unit(random), size * unit(random), z(random)}};
    for (Color& c : t.colour) c = Color{unit(random), unit(random), unit(random), i % 5 == 0 ? 0.5f : 1.f};
    t.uv = {glm::vec2{0, 0}, {3, 0}, {0, 3}};
    t.texture = i % 7 == 0 ? &texture : nullptr;
  }
  std::vector<const TriangleRasterizer::Triangle*> ordered;
  for (const auto& t : triangles) ordered.push_back(&t);

  TriangleRasterizer one, all;
  one.Begin(0, 100, 200, 150);  // 300 sample rows: the last band is a short one
  for (const auto& t : triangles) one.Draw(t.screen, t.colour, t.uv, t.texture);
  all.Begin(0, 100, 200, 150);
  all.DrawAll(ordered);
  auto same = [&] {
    const auto expected = one.Resolve();
    const auto drawn = all.Resolve();
    return drawn.size() == expected.size() && std::equal(drawn.begin(), drawn.end(), expected.begin());
  };
  EXPECT_TRUE(same());
  const auto px = all.Resolve();
  EXPECT_TRUE(std::any_of(px.begin(), px.end(), [](std::uint8_t b) { return b != 0; }));
  // A triangle drawn on its own afterwards lands on that picture.
  const std::array<glm::vec3, 3> last{glm::vec3{10, 110, -2}, {190, 120, -2}, {20, 240, -2}};
  one.Draw(last, Flat(kGreen), kNoUv, nullptr);
  all.Draw(last, Flat(kGreen), kNoUv, nullptr);
  EXPECT_TRUE(same());
}

}  // namespace
}  // namespace tl
