/*
 * Checks that the renderer without output still does the bookkeeping callers rely on: texture
 * sizes, clip rectangles, draw counts and text measurement. Text is compared with the SDL
 * renderer, so layout worked out without a screen matches the real one. Reading pixels or saving a
 * screenshot must report failure, as there is no picture.
 */
#include "engine/render/null_renderer.hpp"

#include <gtest/gtest.h>

#include "engine/render/sdl_renderer.hpp"
#include "tests/engine/render/render_test_util.hpp"

namespace tl {
namespace {

TEST(NullRenderer, KeepsTextureSizesAndMeasuresTextLikeTheSdlRenderer) {
  NullRenderer null({640, 360});
  EXPECT_EQ(null.OutputSize(), glm::ivec2(640, 360));
  const Image img{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 200)};
  const TextureResult made = null.CreateTexture(3, 2, img.rgba);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(null.TextureSize(made.texture), glm::ivec2(3, 2));
  const TextureResult loaded = null.LoadTexture(test::PngBytes(img, "null_renderer_3x2.png"));
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  EXPECT_EQ(null.TextureSize(loaded.texture), glm::ivec2(3, 2));
  EXPECT_NE(made.texture, loaded.texture);
  EXPECT_EQ(null.LoadTexture(std::vector<std::uint8_t>{0, 1, 2}).error, RenderError::DecodeFailed);
  // The image holds 3 * 2 * 4 = 24 bytes, but a 2 by 2 texture takes 16, so the size mismatch is
  // refused.
  EXPECT_EQ(null.CreateTexture(2, 2, img.rgba).error, RenderError::InvalidArgument);
  null.DestroyTexture(made.texture);
  EXPECT_FALSE(null.TextureSize(made.texture).has_value());

  auto sdl = SdlRenderer::Create({});
  ASSERT_TRUE(sdl);
  TextDef t;
  t.text = "<b>Daily</b> missions reset at midnight";
  t.richText = true;
  t.rect = {0, 0, 120, 200};
  t.fontSize = 18;
  const TextMetrics a = null.MeasureText(t), b = sdl->MeasureText(t);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.lineCount, b.lineCount);
  // Makes sure the text really wraps at width 120, so the comparison covers line breaking.
  EXPECT_GT(a.lineCount, 1);
}

TEST(NullRenderer, DrawsNothingAndHasNoPixels) {
  NullRenderer null;
  null.BeginFrame(Color::Black());
  null.PushClip({0, 0, 10, 10});
  null.PushClip({5, 5, 10, 10});
  // A nested clip is cut to the one around it: both squares share only x and y from 5 to 10.
  EXPECT_EQ(null.CurrentClip(), (RectF{5, 5, 5, 5}));
  null.PopClip();
  null.DrawQuad({});
  TextDef t;
  t.text = "x";
  null.DrawText(t);
  null.PopClip();
  EXPECT_FALSE(null.CurrentClip().has_value());
  // The quad and the text are counted even though nothing is drawn.
  EXPECT_EQ(null.stats().drawCalls, 2);
  null.EndFrame();
  EXPECT_FALSE(null.ReadPixels().has_value());
  EXPECT_EQ(null.SaveScreenshotPng((test::OutputDir() / "null.png").string()), RenderError::NotSupported);
}

}  // namespace
}  // namespace tl
