/*
 * Checks how text is split into styled spans, broken into lines and sized, without drawing
 * anything. ParseRichText is tested alone on strings, while LayoutText is given a TextDef and a
 * FontCache and is judged by the runs and metrics it returns. Expected widths are measured with
 * the same cache where possible, so the wrapping cases follow the font in use. The last test
 * points the cache at missing fonts and expects empty results instead of a failure.
 */
#include "engine/render/text_layout.hpp"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "engine/render/font_cache.hpp"

namespace tl {
namespace {

TEST(ParseRichText, SplitsStyledSpansAndKeepsWhatIsNotATag) {
  // The alpha of 128 matches the last two digits of #0000FF80, since hex 80 is 128.
  const Color red = Color::FromBytes(255, 0, 0), blue = Color::FromBytes(0, 0, 255, 128);
  struct Case {
    const char* text;
    bool rich;
    std::vector<TextSpan> spans;
  };
  // Closing a nested colour restores the outer one, so z is red again. Unknown, malformed or
  // unmatched tags stay in the text as ordinary characters and do not split the span, an unclosed
  // tag applies to the end, and a tag with no text after it yields no span. An empty colour or
  // size means that no tag set it.
  const std::vector<Case> cases = {
      {"plain <b>tags</b> off", false, {{"plain <b>tags</b> off", false, {}, {}}}},
      {"a<b>b</b>c", true, {{"a", false, {}, {}}, {"b", true, {}, {}}, {"c", false, {}, {}}}},
      {"<color=#FF0000>x<color=#0000FF80>y</color>z</color>", true,
       {{"x", false, red, {}}, {"y", false, blue, {}}, {"z", false, red, {}}}},
      {"<size=40>Big</size> small", true, {{"Big", false, {}, 40.f}, {" small", false, {}, {}}}},
      {"<b><size=30>both</size></b>", true, {{"both", true, {}, 30.f}}},
      {"1 < 2 and </b> <i>x</i>", true, {{"1 < 2 and </b> <i>x</i>", false, {}, {}}}},
      {"<color=red>x</color> <size=-3>y</size> <color=#12>z", true,
       {{"<color=red>x</color> <size=-3>y</size> <color=#12>z", false, {}, {}}}},
      {"<b>unclosed", true, {{"unclosed", true, {}, {}}}},
      {"<color=#00FF00>", true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRichText(c.text, c.rich, false), c.spans) << c.text;
  }
}

class TextLayoutTest : public ::testing::Test {
 protected:
  TextDef Def(std::string_view text, RectF rect, float size = 20) {
    TextDef d;
    d.text = text;
    d.rect = rect;
    d.fontSize = size;
    return d;
  }
  // Rebuilds the visible lines from the runs: a run more than one pixel lower than the previous
  // one starts a new line. Runs must come from top to bottom and share one font size, because a
  // smaller run on a shared baseline also starts lower.
  std::vector<std::string> Lines(const TextLayout& layout) {
    std::vector<std::string> out;
    float lastY = -1;
    for (const GlyphRun& r : layout.runs) {
      if (out.empty() || r.position.y > lastY + 1) out.emplace_back();
      lastY = r.position.y;
      out.back() += r.text;
    }
    return out;
  }
  FontCache fonts;
};

TEST_F(TextLayoutTest, WrapsAtWordsAndBreaksOnlyWordsLongerThanALine) {
  // Measured instead of written as a number, so two words plus 2 px always fit and a third does
  // not, whatever the font's widths.
  const float wordW = static_cast<float>(fonts.Measure(FontStyle::Regular, 20, "surf surf").x);
  struct Case {
    const char* text;
    float width;
    bool wrap;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"surf surf surf", wordW + 2, true, {"surf surf", "surf"}},
      {"surf surf surf", wordW + 2, false, {"surf surf surf"}},
      {"surf\nsurf", 1000, true, {"surf", "surf"}},
      {"  indented", 1000, true, {"  indented"}},
      {"surf surf    surf", wordW + 2, true, {"surf surf", "surf"}},  // spaces at a wrap vanish
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextDef d = Def(c.text, {0, 0, c.width, 200});
    d.wrap = c.wrap;
    const TextLayout layout = LayoutText(d, fonts);
    EXPECT_EQ(Lines(layout), c.lines);
    EXPECT_EQ(layout.metrics.lineCount, static_cast<int>(c.lines.size()));
  }
  // The word is far wider than 40 px and has no spaces, so it has to be broken inside, and each
  // piece must still fit the width, give or take half a pixel.
  const TextLayout broken = LayoutText(Def("Surfboarding", {0, 0, 40, 200}), fonts);
  ASSERT_GT(broken.metrics.lineCount, 2);
  for (const GlyphRun& r : broken.runs) EXPECT_LE(r.position.x + r.size.x, 40.5f) << r.text;
}

TEST_F(TextLayoutTest, MetricsGrowWithLinesAndSpacing) {
  const TextMetrics one = LayoutText(Def("a", {0, 0, 100, 100}), fonts).metrics;
  const TextMetrics two = LayoutText(Def("a\nb", {0, 0, 100, 100}), fonts).metrics;
  TextDef spaced = Def("a\nb", {0, 0, 100, 100});
  spaced.lineSpacing = 1.5f;
  const TextMetrics wide = LayoutText(spaced, fonts).metrics;
  EXPECT_GT(one.size.y, 15);
  EXPECT_NEAR(two.size.y, 2 * one.size.y, 1);
  // Spacing scales the step from one line to the next, not the first line itself: 1 + 1.5 = 2.5
  // line heights.
  EXPECT_NEAR(wide.size.y, 2.5f * one.size.y, 1.5f);
  EXPECT_EQ(LayoutText(Def("", {0, 0, 100, 100}), fonts).metrics.lineCount, 0);
}

TEST_F(TextLayoutTest, BestFitPicksTheLargestSizeThatFits) {
  struct Case {
    const char* text;
    RectF rect;
    int lines;  // expected line count at the chosen size
  };
  const std::vector<Case> cases = {
      {"OK", {0, 0, 300, 200}, 1},
      {"CONGRATULATIONS", {0, 0, 120, 60}, 1},  // shrinks rather than breaking the word
      {"a long message that wraps", {0, 0, 150, 40}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextDef d = Def(c.text, c.rect);
    d.bestFit = true;
    d.minSize = 10;
    d.maxSize = 40;
    const TextMetrics fit = LayoutText(d, fonts).metrics;
    EXPECT_EQ(fit.lineCount, c.lines);
    EXPECT_LE(fit.size.x, c.rect.w + 0.5f);
    EXPECT_LE(fit.size.y, c.rect.h + 0.5f);
    // At the maximum there is no larger size to try. Otherwise the text is laid out again one size
    // up with best fit off, and it must be too tall or need more lines, which proves that the
    // chosen size was the largest.
    if (fit.fontSize == d.maxSize) continue;
    d.bestFit = false;
    d.fontSize = fit.fontSize + 1;
    const TextMetrics bigger = LayoutText(d, fonts).metrics;
    EXPECT_TRUE(bigger.size.y > c.rect.h + 0.5f || bigger.lineCount > c.lines) << "one size up still fits";
  }
  TextDef tiny = Def("does not fit anywhere", {0, 0, 10, 5});
  tiny.bestFit = true;
  // When no size fits, the smallest one is used even though the text overflows.
  EXPECT_EQ(LayoutText(tiny, fonts).metrics.fontSize, tiny.minSize);
  EXPECT_EQ(LayoutText(Def("OK", {0, 0, 300, 200}), fonts).metrics.fontSize, 20);  // no best fit: the given size
}

TEST_F(TextLayoutTest, RunsOfMixedSizesShareABaseline) {
  TextDef d = Def("<size=40>Big</size>small", {0, 0, 400, 100});
  d.richText = true;
  const TextLayout layout = LayoutText(d, fonts);
  ASSERT_EQ(layout.runs.size(), 2u);
  const GlyphRun &big = layout.runs[0], &small = layout.runs[1];
  EXPECT_EQ(big.pixelSize, 40);
  EXPECT_EQ(small.pixelSize, 20);
  EXPECT_NEAR(small.position.x, big.size.x, 0.5f);
  TTF_Font* fb = fonts.Get(FontStyle::Regular, 40);
  TTF_Font* fs = fonts.Get(FontStyle::Regular, 20);
  ASSERT_TRUE(fb && fs);
  // A run's position is its top edge, so adding the font's ascent gives the baseline. The smaller
  // run therefore starts lower than the big one.
  EXPECT_NEAR(big.position.y + TTF_FontAscent(fb), small.position.y + TTF_FontAscent(fs), 1);
}

TEST_F(TextLayoutTest, ATransformScaleRaisesTheRasterSizeNotTheLocalSize) {
  TextDef d = Def("Wave", {0, 0, 200, 50});
  const TextLayout plain = LayoutText(d, fonts);
  d.transform = glm::mat3(2.f, 0, 0, 0, 2.f, 0, 0, 0, 1.f);
  const TextLayout scaled = LayoutText(d, fonts);
  EXPECT_EQ(plain.runs[0].pixelSize, 20);
  EXPECT_EQ(scaled.runs[0].pixelSize, 40);
  // Metrics stay in the label's own units. The text is measured at 40 px and scaled back, so
  // rounding allows a small difference.
  EXPECT_NEAR(scaled.metrics.size.x, plain.metrics.size.x, 1.5f);
}

TEST(FontCache, AMissingFontMeasuresNothingInsteadOfFailing) {
  FontCache fonts({"/nonexistent/regular.ttf", "/nonexistent/bold.ttf"});
  EXPECT_EQ(fonts.Get(FontStyle::Regular, 20), nullptr);
  EXPECT_EQ(fonts.Measure(FontStyle::Bold, 20, "text"), glm::ivec2(0, 0));
  TextDef d;
  d.text = "text";
  d.rect = {0, 0, 100, 100};
  // With no font there is nothing to measure, so the layout has no runs and a caller has nothing
  // to draw.
  EXPECT_EQ(LayoutText(d, fonts).runs.size(), 0u);
}

}  // namespace
}  // namespace tl
