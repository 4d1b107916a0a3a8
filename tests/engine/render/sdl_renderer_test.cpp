/*
 * Drives SdlRenderer through its public calls and judges it by the pixels it reads back. Most
 * tests are parameterised and run once on GL and once in software, sharing a fixture that creates
 * an offscreen 200x120 renderer and small helpers for textures, quads and frames. A drawing test
 * keeps one order: create textures, BeginFrame, draw, EndFrame, then read, because pixels are
 * handed out only after a frame is finished. Separate tests compare the two paths with each other,
 * draw through a window, and save a showcase picture. Colours are mostly compared within a
 * tolerance, so that rounding in blending and filtering does not fail a test.
 */
#include "engine/render/sdl_renderer.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <SDL.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "tests/engine/render/render_test_util.hpp"

namespace tl {
namespace {

using test::Near;
using test::Rgba;

// Opaque byte values in RGBA order, the layout of Image::rgba, so they serve both as texture
// columns and as expected pixels.
constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

// Scales first, then rotates, then translates. glm matrices are indexed by column, so m[0] and
// m[1] are where the x and y axes land and m[2] is the offset. With y pointing down the screen a
// positive angle turns clockwise: at 90 degrees (1, 0) becomes (0, 1), which is below the origin.
glm::mat3 Affine(glm::vec2 translate, float degrees = 0, glm::vec2 scale = {1, 1}) {
  const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
  glm::mat3 m(1.f);
  m[0] = {c * scale.x, s * scale.x, 0};
  m[1] = {-s * scale.y, c * scale.y, 0};
  m[2] = {translate, 1};
  return m;
}

// Turns vsync off so that no test waits for a display refresh, and leaves every other option at
// its default.
SdlRendererDef Def(SdlRendererDef::Target target, int width, int height, bool software = false) {
  SdlRendererDef def;
  def.target = target;
  def.width = width;
  def.height = height;
  def.vsync = false;
  def.software = software;
  return def;
}

// The test parameter; SetUp turns it into the software flag and then checks that the renderer
// really took that path.
enum class Path { Gl, Software };

/// Every offscreen test runs on both paths: GL through the offscreen video driver, and the
/// software renderer. The GL path must really be GL, or it would test the software one twice.
class SdlRendererTest : public ::testing::TestWithParam<Path> {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests dereference
  // renderer without checking it again.
  void SetUp() override {
    std::string error;
    renderer = SdlRenderer::Create(Def(SdlRendererDef::Target::Offscreen, 200, 120, GetParam() == Path::Software),
                                   &error);
    ASSERT_TRUE(renderer) << error;
    ASSERT_EQ(renderer->accelerated(), GetParam() == Path::Gl);
  }
  // Uses EXPECT because ASSERT macros need a function returning void. After a failed creation the
  // test carries on with whatever handle the result holds, and is already marked as failed.
  TextureHandle Texture(const Image& img) {
    TextureResult r = renderer->CreateTexture(img.width, img.height, img.rgba);
    EXPECT_TRUE(r.ok()) << r.message;
    return r.texture;
  }
  // Call it after EndFrame; before that ReadPixels returns nothing, which fails the test and
  // yields an empty Image.
  Image Frame() {
    std::optional<Image> img = renderer->ReadPixels();
    EXPECT_TRUE(img.has_value());
    return img.value_or(Image{});
  }
  // Without a texture argument the quad is a flat colour; with one, the colour acts as a tint. The
  // uv rectangle and the flips stay at their defaults, so a test that needs them sets them on the
  // returned quad.
  QuadDef Rect(RectF r, Color c, TextureHandle t = {}) {
    QuadDef q;
    q.texture = t;
    q.corners = QuadDef::CornersOf(r);
    q.color = c;
    return q;
  }

  // GoogleTest builds a new fixture for each test, so each one starts with no finished frame and
  // no cached text. The tests on reading frames and counting glyph runs depend on that.
  std::unique_ptr<SdlRenderer> renderer;
};

TEST_P(SdlRendererTest, FlatQuadsCoverExactlyTheirRectangles) {
  renderer->BeginFrame(Color::FromBytes(0, 0, 255));
  renderer->DrawQuad(Rect({10, 10, 20, 20}, Color::FromBytes(255, 0, 0)));
  renderer->DrawQuad(Rect({100, 50, 40, 30}, Color::FromBytes(0, 255, 0)));
  renderer->EndFrame();
  const Image img = Frame();
  ASSERT_EQ(img.width, 200);
  ASSERT_EQ(img.height, 120);
  struct Probe {
    int x, y;
    Rgba want;
  };
  // The probes sit on both sides of the edges, because the right and bottom edges are exclusive. A
  // quad at 10 with width 20 covers pixels 10 to 29, so (29, 29) is red and (30, 30) is already
  // background. Likewise 100 + 40 makes x = 140 the first column past the green quad.
  for (const Probe& p : {Probe{10, 10, kRed}, {29, 29, kRed}, {30, 30, kBlue}, {9, 10, kBlue}, {100, 50, kGreen},
                         {139, 79, kGreen}, {140, 79, kBlue}, {199, 119, kBlue}}) {
    EXPECT_TRUE(Near(img.At(p.x, p.y), p.want)) << p.x << "," << p.y;
  }
}

TEST_P(SdlRendererTest, SemiTransparentQuadsBlendStraightAlpha) {
  // A texture pixel of alpha 128 under a tint of alpha 0.5 covers a quarter.
  const TextureHandle half = Texture(Image{1, 1, {255, 255, 255, 128}});
  renderer->BeginFrame(Color::White());
  // Straight alpha gives source * a + target * (1 - a). Black at 0.5 over white leaves 255 * 0.5,
  // about 128, and red at 0.5 keeps its red channel at 255 while green and blue drop to 128.
  renderer->DrawQuad(Rect({0, 0, 50, 50}, Color{0, 0, 0, 0.5f}));
  renderer->DrawQuad(Rect({50, 0, 50, 50}, Color{1, 0, 0, 0.5f}));
  // Texture and tint alpha multiply: 128 / 255 * 0.5 is about 0.25, so white drops to 255 * 0.75,
  // about 191.
  renderer->DrawQuad(Rect({100, 0, 50, 50}, Color{0, 0, 0, 0.5f}, half));
  // With alpha 0 the blue must leave no trace, so the white background has to come through
  // unchanged.
  renderer->DrawQuad(Rect({150, 0, 50, 50}, Color{0, 0, 1, 0}));
  renderer->EndFrame();
  const Image img = Frame();
  EXPECT_TRUE(Near(img.At(25, 25), {128, 128, 128, 255}, 3));
  EXPECT_TRUE(Near(img.At(75, 25), {255, 128, 128, 255}, 3));
  EXPECT_TRUE(Near(img.At(125, 25), {191, 191, 191, 255}, 3));
  EXPECT_TRUE(Near(img.At(175, 25), kWhite));
}

TEST_P(SdlRendererTest, ClipRectanglesNestAndPop) {
  renderer->BeginFrame(Color::Black());
  renderer->PushClip({0, 0, 100, 60});
  renderer->PushClip({50, 30, 100, 100});  // intersected: 50,30 .. 100,60
  renderer->DrawQuad(Rect({0, 0, 200, 120}, Color::FromBytes(255, 0, 0)));
  renderer->PopClip();
  renderer->DrawQuad(Rect({0, 100, 200, 20}, Color::FromBytes(0, 255, 0)));  // outside the outer clip
  // Drawn after the inner clip is popped. It lies outside 50,30 .. 100,60, so it shows up only if
  // the pop brings back the outer clip rather than keeping the intersection.
  renderer->DrawQuad(Rect({0, 0, 10, 10}, Color::FromBytes(0, 0, 255)));
  // A clip of zero width must stay a clip and not be taken for "no clip". If it were, the white
  // quad would cover the whole frame, including the black probe at (160, 50) and the blue one at
  // (5, 5).
  renderer->PushClip({150, 0, 0, 120});  // empty: nothing at all
  renderer->DrawQuad(Rect({0, 0, 200, 120}, Color::White()));
  renderer->PopClip();
  renderer->PopClip();
  // All three pushes have been popped by now, so this corner, which lies outside every earlier
  // clip, must be drawable again.
  renderer->DrawQuad(Rect({190, 110, 10, 10}, Color::FromBytes(0, 255, 0)));
  renderer->EndFrame();
  const Image img = Frame();
  EXPECT_TRUE(Near(img.At(60, 40), kRed));
  EXPECT_TRUE(Near(img.At(99, 59), kRed));
  EXPECT_TRUE(Near(img.At(49, 40), kBlack));
  EXPECT_TRUE(Near(img.At(100, 40), kBlack));
  EXPECT_TRUE(Near(img.At(60, 60), kBlack));
  EXPECT_TRUE(Near(img.At(60, 110), kBlack));
  EXPECT_TRUE(Near(img.At(5, 5), kBlue));
  EXPECT_TRUE(Near(img.At(160, 50), kBlack));
  EXPECT_TRUE(Near(img.At(195, 115), kGreen));
}

TEST_P(SdlRendererTest, UvRectScrollsFlipsAndRepeatsTheImage) {
  // Each colour fills two neighbouring texels. Over 40 px a texel is 5 px wide and a stripe 10 px,
  // so a probe at the middle of a band falls between two texels of equal colour and filtering
  // cannot mix in a neighbour.
  const TextureHandle stripes = Texture(test::Stripes({kRed, kRed, kGreen, kGreen, kBlue, kBlue, kWhite, kWhite}));
  struct Case {
    const char* name;
    RectF uv;
    bool flipX;
    std::array<Rgba, 4> bands;  // the colour at the centre of each 10 px band
  };
  // The uv x is where the left edge starts and w is how much of the image is spanned, both in
  // image widths. At 0.25 the first band centre samples 0.25 + 0.125 = 0.375, which is texel 3 and
  // green. At 3.5 only the fraction counts, so the picture starts in its middle, at blue.
  const Case cases[] = {
      {"whole image", {0, 0, 1, 1}, false, {kRed, kGreen, kBlue, kWhite}},
      {"scrolled a quarter", {0.25f, 0, 1, 1}, false, {kGreen, kBlue, kWhite, kRed}},
      {"scrolled back a quarter", {-0.25f, 0, 1, 1}, false, {kWhite, kRed, kGreen, kBlue}},
      {"scrolled many times round", {3.5f, 0, 1, 1}, false, {kBlue, kWhite, kRed, kGreen}},
      {"half the image", {0.5f, 0, 0.5f, 1}, false, {kBlue, kBlue, kWhite, kWhite}},
      {"flipped", {0, 0, 1, 1}, true, {kWhite, kBlue, kGreen, kRed}},
      {"two repeats", {0, 0, 2, 1}, false, {kRed, kBlue, kRed, kBlue}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renderer->BeginFrame(Color::Black());
    QuadDef q = Rect({0, 0, 40, 10}, Color::White(), stripes);
    q.uv = c.uv;
    q.flipX = c.flipX;
    renderer->DrawQuad(q);
    renderer->EndFrame();
    const Image img = Frame();
    for (int band = 0; band < 4; ++band) {
      // Two repeats squeeze each stripe to 5 px: probe the first stripe of each band.
      const int x = c.uv.w == 2 ? band * 10 + 2 : band * 10 + 5;
      EXPECT_TRUE(Near(img.At(x, 5), c.bands[band], 40)) << "band " << band;
    }
    // Just past the 40 px quad: scrolling and repeating must happen inside the quad and never
    // widen it.
    EXPECT_TRUE(Near(img.At(45, 5), kBlack));
  }
}

TEST_P(SdlRendererTest, TransformedQuadsLandWhereTheTransformPutsThem) {
  // A 2×2 texture: red, green over blue, white.
  const TextureHandle quad = Texture(Image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}});
  struct Case {
    const char* name;
    glm::mat3 m;
    bool flipY;
    std::array<Rgba, 4> atCorners;  // colours near the screen's TL, TR, BR, BL of the 40×40 box at (80,40)
  };
  // The local rectangle is centred on the origin, so rotation and mirroring keep the box centred
  // at (100, 60). Turning by 90 degrees sends the local corner (-20, -20) to (20, -20), so red
  // moves from top left to top right. The last case has no corner colours, and its zeroed entries
  // make the loop take the other branch.
  const Case cases[] = {
      {"identity", Affine({100, 60}), false, {kRed, kGreen, kWhite, kBlue}},
      {"rotated 90 degrees clockwise", Affine({100, 60}, 90), false, {kBlue, kRed, kGreen, kWhite}},
      {"mirrored by a negative x scale", Affine({100, 60}, 0, {-1, 1}), false, {kGreen, kRed, kBlue, kWhite}},
      {"flipped vertically", Affine({100, 60}), true, {kBlue, kWhite, kGreen, kRed}},
      {"rotated 30 degrees still covers its centre", Affine({100, 60}, 30), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renderer->BeginFrame(Color::Black());
    QuadDef q;
    q.texture = quad;
    q.corners = QuadDef::CornersOf(c.m, {-20, -20, 40, 40});
    q.flipY = c.flipY;
    renderer->DrawQuad(q);
    renderer->EndFrame();
    const Image img = Frame();
    // Expected colours all have alpha 255, so a zero alpha marks the rotated case. There the
    // corners point elsewhere and only coverage is checked: (100, 42) turns back to a point inside
    // the 40 px square, while (81, 41) turns back to about x = -25, beyond its edge at -20.
    if (c.atCorners[0][3] == 0) {
      EXPECT_NE(img.At(100, 60), kBlack);
      EXPECT_NE(img.At(100, 42), kBlack);  // inside the rotated square, outside no axis-aligned inset
      EXPECT_TRUE(Near(img.At(81, 41), kBlack));  // the unrotated corner is left bare
      continue;
    }
    // Five pixels in from each corner, in the order of atCorners, to stay away from the middle,
    // where the four texels may blend into each other.
    const int px[4][2] = {{85, 45}, {115, 45}, {115, 75}, {85, 75}};
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Near(img.At(px[k][0], px[k][1]), c.atCorners[k], 40)) << "corner " << k;
  }
}

TEST_P(SdlRendererTest, GeometryDrawsColouredAndTexturedTriangles) {
  const TextureHandle green = Texture(Image{1, 1, {0, 255, 0, 255}});
  const Vertex tri[3] = {{{10, 10}, Color::FromBytes(255, 0, 0), {}},
                         {{90, 10}, Color::FromBytes(255, 0, 0), {}},
                         {{10, 90}, Color::FromBytes(255, 0, 0), {}}};
  // The two lower vertices have half the alpha of the upper ones, so opacity falls from 1 at y =
  // 10 to 0.5 at y = 90. Near the top green stays about 250, and near the bottom it is about 255 *
  // 0.51 = 130 over black.
  const Vertex quad[4] = {{{110, 10}, Color::White(), {0, 0}},
                          {{190, 10}, Color::White(), {1, 0}},
                          {{190, 90}, Color{1, 1, 1, 0.5f}, {1, 1}},
                          {{110, 90}, Color{1, 1, 1, 0.5f}, {0, 1}}};
  // Index 7 lies beyond the four vertices passed with it. One bad index must reject the whole
  // call, not just drop a vertex.
  const int triIdx[3] = {0, 1, 2}, quadIdx[6] = {0, 1, 2, 0, 2, 3}, badIdx[3] = {0, 1, 7};
  renderer->BeginFrame(Color::Black());
  renderer->DrawGeometry({}, tri, triIdx);
  renderer->DrawGeometry(green, quad, quadIdx);
  renderer->DrawGeometry({}, quad, badIdx);  // refused whole
  renderer->EndFrame();
  const Image img = Frame();
  EXPECT_TRUE(Near(img.At(20, 20), kRed));
  EXPECT_TRUE(Near(img.At(80, 80), kBlack));  // beyond the hypotenuse
  EXPECT_TRUE(Near(img.At(150, 12), {0, 250, 0, 255}, 8));
  EXPECT_TRUE(Near(img.At(150, 88), {0, 130, 0, 255}, 12));  // vertex alpha fades the texture
  // Three calls were made but the refused one is not counted.
  EXPECT_EQ(renderer->stats().drawCalls, 2);
}

TEST_P(SdlRendererTest, TextIsDrawnInsideItsRectAtItsAlignment) {
  struct Case {
    HorizontalAlign h;
    VerticalAlign v;
  };
  const RectF box{20, 10, 160, 100};
  for (const Case c : {Case{HorizontalAlign::Left, VerticalAlign::Top}, Case{HorizontalAlign::Center, VerticalAlign::Middle},
                       Case{HorizontalAlign::Right, VerticalAlign::Bottom}}) {
    SCOPED_TRACE(static_cast<int>(c.h));
    renderer->BeginFrame(Color::Black());
    TextDef t;
    t.text = "Surf";
    t.fontSize = 24;
    t.rect = box;
    t.horizontalAlign = c.h;
    t.verticalAlign = c.v;
    renderer->DrawText(t);
    renderer->EndFrame();
    const Image img = Frame();
    const RectF lit = test::LitBounds(img, kBlack, {0, 0, 200, 120});
    // A blank frame gives a width of 0. ASSERT ends the whole test here, before the position
    // checks would report misleading numbers.
    ASSERT_GT(lit.w, 30);
    EXPECT_GE(lit.x, box.x);
    EXPECT_LE(lit.xMax(), box.xMax());
    EXPECT_GE(lit.y, box.y);
    EXPECT_LE(lit.yMax(), box.yMax());
    const float cx = lit.x + lit.w / 2, cy = lit.y + lit.h / 2;
    switch (c.h) {
      case HorizontalAlign::Left: EXPECT_LT(lit.x, box.x + 4); break;
      case HorizontalAlign::Center: EXPECT_NEAR(cx, box.x + box.w / 2, 3); break;
      case HorizontalAlign::Right: EXPECT_GT(lit.xMax(), box.xMax() - 4); break;
    }
    // The vertical limits are looser than the horizontal ones because the bounds enclose lit
    // pixels only, while a line of text also has blank room above its letters and below its
    // baseline.
    switch (c.v) {
      case VerticalAlign::Top: EXPECT_LT(lit.y, box.y + 10); break;
      case VerticalAlign::Middle: EXPECT_NEAR(cy, box.y + box.h / 2, 4); break;
      case VerticalAlign::Bottom: EXPECT_GT(lit.yMax(), box.yMax() - 10); break;
    }
  }
}

TEST_P(SdlRendererTest, TextColourTagsAndTintApply) {
  renderer->BeginFrame(Color::Black());
  TextDef t;
  t.text = "<color=#FF0000>RRRR</color>GGGG";
  t.richText = true;
  t.style = FontStyle::Bold;
  t.fontSize = 30;
  // The base colour is green, so the tag has to replace it for its span. If the two were
  // multiplied, red times green would be black and no red pixel would be counted.
  t.color = Color::FromBytes(0, 255, 0);
  t.rect = {0, 0, 200, 60};
  renderer->DrawText(t);
  renderer->EndFrame();
  const Image img = Frame();
  const RectF lit = test::LitBounds(img, kBlack, {0, 0, 200, 60});
  int reds = 0, greens = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Rgba p = img.At(x, y);
      // The thresholds count only strongly coloured pixels, so the dim, antialiased edges of the
      // letters go into neither total.
      if (p[0] > 200 && p[1] < 50) ++reds;
      if (p[1] > 200 && p[0] < 50) ++greens;
    }
  }
  EXPECT_GT(reds, 50);
  EXPECT_GT(greens, 50);
  EXPECT_GT(lit.w, 100);
}

TEST_P(SdlRendererTest, AStaticLabelIsRasterisedOnce) {
  TextDef t;
  t.text = "Coins 1200";
  t.rect = {0, 0, 200, 40};
  for (int frame = 0; frame < 3; ++frame) {
    renderer->BeginFrame(Color::Black());
    // Alpha goes 1, 0.7, 0.4 over the three frames while text, size and rect stay the same. If the
    // colour were part of the cache key, every frame would rasterise again and the run count would
    // grow to 3.
    t.color = Color{1, 1, 1, 1.f - 0.3f * frame};  // a fade is a tint, not a new texture
    renderer->DrawText(t);
    renderer->EndFrame();
    // The rasterisation count covers one frame and starts again at zero for the next, whereas the
    // number of cached runs carries over between frames.
    EXPECT_EQ(renderer->stats().textRasterisations, frame == 0 ? 1 : 0) << frame;
    EXPECT_EQ(renderer->stats().cachedGlyphRuns, 1);
  }
}

TEST_P(SdlRendererTest, ScaledTextIsRasterisedAtItsScreenSize) {
  TextDef t;
  t.text = "Wave";
  t.fontSize = 20;
  t.rect = {0, 0, 100, 30};
  t.transform = Affine({10, 10}, 0, {2, 2});
  renderer->BeginFrame(Color::Black());
  renderer->DrawText(t);
  renderer->EndFrame();
  const RectF big = test::LitBounds(Frame(), kBlack, {0, 0, 200, 120});
  t.transform = Affine({10, 10});
  renderer->BeginFrame(Color::Black());
  renderer->DrawText(t);
  renderer->EndFrame();
  const RectF small = test::LitBounds(Frame(), kBlack, {0, 0, 200, 120});
  // The ratio is only roughly 2, because glyphs rasterised at 40 px are not exact doubles of those
  // at 20 px.
  EXPECT_NEAR(big.w / small.w, 2.f, 0.15f);
  // The 40 px run was not drawn in the latest frame, yet it still counts, so one frame without use
  // does not evict it.
  EXPECT_EQ(renderer->stats().cachedGlyphRuns, 2);  // one run at 40 px, one at 20 px
}

TEST_P(SdlRendererTest, FramesAreReadOnlyWhenFinished) {
  // Nothing can be read before the first frame, nor between BeginFrame and EndFrame. Only EndFrame
  // makes the pixels available, and the cleared colour then shows even though nothing was drawn.
  EXPECT_FALSE(renderer->ReadPixels().has_value());
  EXPECT_EQ(renderer->SaveScreenshotPng((test::OutputDir() / "never.png").string()), RenderError::NoFrame);
  renderer->BeginFrame(Color::FromBytes(10, 20, 30));
  EXPECT_FALSE(renderer->ReadPixels().has_value());
  renderer->EndFrame();
  EXPECT_TRUE(Near(Frame().At(0, 0), {10, 20, 30, 255}));
}

TEST_P(SdlRendererTest, ScreenshotIsAPngOfTheFrame) {
  renderer->BeginFrame(Color::FromBytes(0, 0, 255));
  renderer->DrawQuad(Rect({0, 0, 100, 120}, Color::FromBytes(255, 0, 0)));
  renderer->EndFrame();
  const std::filesystem::path path = test::OutputDir() / "screenshot_test.png";
  // The return value is an optional error, so an empty one means success.
  ASSERT_FALSE(renderer->SaveScreenshotPng(path.string()).has_value());
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Loading through the renderer's own decoder checks that the bytes on disk are a complete
  // picture of the frame's size, and the pixel checks below confirm its contents.
  TextureResult loaded = renderer->LoadTexture(bytes);
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  EXPECT_EQ(renderer->TextureSize(loaded.texture), glm::ivec2(200, 120));
  // Drawn back over a cleared frame the file reproduces the picture.
  renderer->BeginFrame(Color::Black());
  renderer->DrawQuad(Rect({0, 0, 200, 120}, Color::White(), loaded.texture));
  renderer->EndFrame();
  EXPECT_TRUE(Near(Frame().At(50, 60), kRed));
  EXPECT_TRUE(Near(Frame().At(150, 60), kBlue));
  // The directory does not exist, so the write itself must fail. A finished frame is available at
  // this point, which rules out NoFrame as the answer.
  EXPECT_EQ(renderer->SaveScreenshotPng("/nonexistent-dir/x.png"), RenderError::WriteFailed);
}

TEST_P(SdlRendererTest, TexturesRefuseBadInputAndForgetDestroyedHandles) {
  const std::vector<std::uint8_t> three(3, 0), garbage{1, 2, 3, 4, 5, 6, 7, 8};
  // One RGBA pixel needs four bytes, so three are refused.
  EXPECT_EQ(renderer->CreateTexture(1, 1, three).error, RenderError::InvalidArgument);
  // Zero bytes would match a 0 x 0 picture, so the dimensions have to be rejected for themselves
  // and not through a length mismatch.
  EXPECT_EQ(renderer->CreateTexture(0, 0, {}).error, RenderError::InvalidArgument);
  EXPECT_EQ(renderer->LoadTexture(garbage).error, RenderError::DecodeFailed);
  EXPECT_EQ(renderer->LoadTexture({}).error, RenderError::DecodeFailed);
  const TextureHandle t = Texture(Image{2, 1, {255, 0, 0, 255, 255, 0, 0, 255}});
  EXPECT_EQ(renderer->TextureSize(t), glm::ivec2(2, 1));
  renderer->DestroyTexture(t);
  // A destroyed texture has no size at all, which differs from reporting a size of zero.
  EXPECT_FALSE(renderer->TextureSize(t).has_value());
  renderer->BeginFrame(Color::Black());
  renderer->DrawQuad(Rect({0, 0, 200, 120}, Color::White(), t));  // a dead handle draws nothing
  renderer->EndFrame();
  EXPECT_TRUE(Near(Frame().At(100, 60), kBlack));
}

/// A 20 x 10 picture of a red left half and a half-transparent green right half, drawn over blue
/// twice: once 1:1 and once stretched to twice its size.
Image DrawPictures(SdlRenderer& r) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const std::array<std::uint8_t, 4> p = x < 10 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                                                   : std::array<std::uint8_t, 4>{0, 255, 0, 128};
      rgba.insert(rgba.end(), p.begin(), p.end());
    }
  }
  // Over opaque blue the green half with alpha 128 becomes about (0, 128, 127), which is the value
  // the pixel test expects for both copies.
  r.BeginFrame(Color::FromBytes(0, 0, 255));
  r.DrawPixels({10, 10, 20, 10}, 20, 10, rgba);
  // Twice the size on both axes, so the seam between the halves lies at x = 70 and the probes at
  // 55 and 85 are well clear of it.
  r.DrawPixels({50, 30, 40, 20}, 20, 10, rgba);
  // A 20 x 10 picture needs 800 bytes and this passes 7. The corner must therefore keep the blue
  // of the cleared frame.
  r.DrawPixels({0, 0, 5, 5}, 20, 10, std::span(rgba).first(7));  // the wrong size is refused
  r.EndFrame();
  return r.ReadPixels().value_or(Image{});
}

TEST_P(SdlRendererTest, PicturesFromTheCpuLandOnTheirRectangleBlended) {
  const Image img = DrawPictures(*renderer);
  ASSERT_EQ(img.width, 200);
  EXPECT_TRUE(Near(img.At(12, 15), kRed));
  EXPECT_TRUE(Near(img.At(27, 15), {0, 128, 127, 255}, 3));
  EXPECT_TRUE(Near(img.At(31, 15), kBlue));
  EXPECT_TRUE(Near(img.At(55, 45), kRed));
  EXPECT_TRUE(Near(img.At(85, 45), {0, 128, 127, 255}, 3));
  EXPECT_TRUE(Near(img.At(2, 2), kBlue));
}

TEST(SdlRendererPaths, BothPathsDrawTheSameFrame) {
  auto gl = SdlRenderer::Create(Def(SdlRendererDef::Target::Offscreen, 200, 120));
  auto software = SdlRenderer::Create(Def(SdlRendererDef::Target::Offscreen, 200, 120, true));
  ASSERT_TRUE(gl && software);
  ASSERT_TRUE(gl->accelerated());
  const Image a = DrawPictures(*gl), b = DrawPictures(*software);
  // The loop indexes both buffers with one counter, so their sizes must match first. Two empty
  // images would pass here, but the average below would then be 0 / 0, which is not less than 1,
  // and the test would still fail.
  ASSERT_EQ(a.rgba.size(), b.rgba.size());
  long total = 0;
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) {
    const int d = std::abs(a.rgba[i] - b.rgba[i]);
    total += d;
    worst = std::max(worst, d);
  }
  // The average catches a small shift spread over the whole frame, which the generous limit on the
  // worst single channel would let through. That limit leaves room for a seam pixel that one path
  // mixes half and half, since red then differs by about 128.
  EXPECT_LT(static_cast<double>(total) / a.rgba.size(), 1.0);
  EXPECT_LE(worst, 130);  // filtering may differ right on the stretched picture's inner edge
}

TEST(SdlRendererPaths, HeadlessDrawsWithGlEvenUnderTheDummyVideoDriver) {
  // The test programs run with SDL_VIDEODRIVER=dummy, which has no GL.
  auto renderer = SdlRenderer::Create(Def(SdlRendererDef::Target::Offscreen, 64, 48));
  ASSERT_TRUE(renderer);
  EXPECT_TRUE(renderer->accelerated());
  EXPECT_EQ(renderer->window(), nullptr);  // offscreen: no window for the app to route events from
}

// The name function makes the variants end in Gl or Software instead of an index, so a failing run
// shows its path by name.
INSTANTIATE_TEST_SUITE_P(Paths, SdlRendererTest, ::testing::Values(Path::Gl, Path::Software),
                         [](const auto& info) { return info.param == Path::Gl ? "Gl" : "Software"; });

// The video driver must be chosen before Create, because SDL reads the variable when its video
// part starts. The setting then lasts for the rest of the process. Whether GL is in use is not
// checked, as the dummy driver has none.
TEST(SdlRendererWindow, DrawsAndReadsBackThroughAWindow) {
  // A real display when there is one; otherwise SDL's dummy video driver.
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto renderer = SdlRenderer::Create(Def(SdlRendererDef::Target::Window, 64, 48), &error);
  ASSERT_TRUE(renderer) << error;
  EXPECT_NE(renderer->window(), nullptr);
  renderer->BeginFrame(Color::FromBytes(0, 0, 255));
  QuadDef q;
  q.corners = QuadDef::CornersOf(RectF{0, 0, 32, 48});
  q.color = Color::FromBytes(255, 0, 0);
  renderer->DrawQuad(q);
  renderer->EndFrame();
  std::optional<Image> img = renderer->ReadPixels();
  ASSERT_TRUE(img.has_value());
  EXPECT_TRUE(Near(img->At(10, 10), kRed));
  EXPECT_TRUE(Near(img->At(50, 10), kBlue));
}

}  // namespace
}  // namespace tl

namespace tl {
namespace {

// One frame with everything the screens use, written for a person to look at.
TEST(SdlRendererShowcase, DrawsAReadableFrame) {
  auto renderer = SdlRenderer::Create(Def(SdlRendererDef::Target::Offscreen, 480, 320));
  ASSERT_TRUE(renderer);
  std::vector<std::uint8_t> sky;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The channels stay within a byte: red runs from 40 to 103 and green from 120 to 183.
      sky.insert(sky.end(), {static_cast<std::uint8_t>(40 + x), static_cast<std::uint8_t>(120 + y), 220, 255});
    }
  }
  const TextureHandle skyTex = renderer->CreateTexture(64, 64, sky).texture;
  const TextureHandle dot = renderer->CreateTexture(1, 1, std::vector<std::uint8_t>{255, 200, 0, 255}).texture;
  renderer->BeginFrame(Color::Black());
  QuadDef bg;
  bg.texture = skyTex;
  bg.corners = QuadDef::CornersOf(RectF{0, 0, 480, 320});
  renderer->DrawQuad(bg);
  QuadDef panel;
  panel.corners = QuadDef::CornersOf(RectF{40, 30, 400, 260});
  panel.color = Color{0.05f, 0.1f, 0.2f, 0.75f};
  renderer->DrawQuad(panel);

  TextDef title;
  title.text = "SURF AGAIN?";
  title.style = FontStyle::Bold;
  title.fontSize = 34;
  title.rect = {40, 40, 400, 50};
  title.horizontalAlign = HorizontalAlign::Center;
  title.verticalAlign = VerticalAlign::Middle;
  renderer->DrawText(title);
  TextDef body;
  body.text = "Check your internet connection and try again. Your run result is kept and sent later.";
  body.fontSize = 18;
  body.rect = {60, 95, 360, 90};
  body.horizontalAlign = HorizontalAlign::Center;
  body.color = Color{0.9f, 0.95f, 1, 1};
  renderer->DrawText(body);
  TextDef rich;
  rich.text = "Score <b>12,400</b>  <color=#FFD000>x3</color>  <size=14>best 20,100</size>";
  rich.richText = true;
  rich.fontSize = 22;
  rich.rect = {60, 190, 360, 30};
  rich.horizontalAlign = HorizontalAlign::Center;
  renderer->DrawText(rich);

  for (int i = 0; i < 2; ++i) {
    QuadDef button;
    button.texture = dot;
    button.corners = QuadDef::CornersOf(RectF{90.f + i * 170, 230, 130, 40});
    button.color = i == 0 ? Color{0.2f, 0.8f, 0.4f, 1} : Color{0.9f, 0.3f, 0.3f, 1};
    renderer->DrawQuad(button);
    TextDef label;
    label.text = i == 0 ? "RETRY" : "QUIT";
    label.style = FontStyle::Bold;
    // Best fit picks a size between minSize and maxSize for the 130 x 40 button, so both labels
    // can share one set of values.
    label.bestFit = true;
    label.minSize = 10;
    label.maxSize = 22;
    label.rect = {90.f + i * 170, 230, 130, 40};
    label.horizontalAlign = HorizontalAlign::Center;
    label.verticalAlign = VerticalAlign::Middle;
    renderer->DrawText(label);
  }
  QuadDef spinner;
  spinner.texture = dot;
  // The rectangle is centred on the local origin, so the square turns about its own centre and is
  // then moved to (440, 30).
  spinner.corners = QuadDef::CornersOf(Affine({440, 30}, 30), {-12, -12, 24, 24});
  renderer->DrawQuad(spinner);
  const Vertex fan[4] = {{{10, 310}, Color::FromBytes(255, 0, 0), {}},
                         {{60, 260}, Color::FromBytes(0, 255, 0), {}},
                         {{110, 310}, Color::FromBytes(0, 0, 255), {}},
                         {{60, 300}, Color{1, 1, 1, 0.5f}, {}}};
  // Two triangles share the edge from vertex 1 to vertex 3. Colours and alpha are interpolated, so
  // both fade towards the half-transparent white vertex 3.
  const int fanIdx[6] = {0, 1, 3, 3, 1, 2};
  renderer->DrawGeometry({}, fan, fanIdx);
  renderer->EndFrame();

  const auto path = test::OutputDir() / "showcase.png";
  ASSERT_FALSE(renderer->SaveScreenshotPng(path.string()).has_value());
  const Image img = *renderer->ReadPixels();
  // The title sits inside its rect, centred, and is bright over the dark panel.
  const RectF titleLit = test::LitBounds(img, img.At(45, 45), {40, 40, 400, 50});
  EXPECT_GT(titleLit.w, 150);
  EXPECT_NEAR(titleLit.x + titleLit.w / 2, 240, 4);
  // The sky here is about (46, 129, 220), and a quarter of it under the panel gives roughly (21,
  // 51, 93), within 25 of the expected value. An opaque panel would have blue 51, which is 26 away
  // and fails.
  EXPECT_TRUE(test::Near(img.At(45, 45), {12, 38, 77, 255}, 25));  // panel over sky: blended, not opaque
}

}  // namespace
}  // namespace tl
