#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/renderer.hpp"

namespace tl {

class FontCache;

/// A piece of text in one style, as the rich-text parser yields it.
struct TextSpan {
  std::string text;
  bool bold = false;
  std::optional<Color> color;  // from <color=…>; nothing means the text's colour
  std::optional<float> size;   // from <size=N>; nothing means the text's size
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

/// Splits `text` into styled spans. With `richText` off the whole text is one span. Unknown or
/// malformed tags, and closing tags without an opening one, stay in the text as written.
std::vector<TextSpan> ParseRichText(std::string_view text, bool richText, bool baseBold);

/// One line-piece of text in one style, placed in the local units of its text's rect.
struct GlyphRun {
  std::string text;
  FontStyle style = FontStyle::Regular;
  int pixelSize = 0;        // the raster size (px on screen)
  Color color;              // final colour (span colour or text colour, times the text's alpha)
  glm::vec2 position{0.f};  // top-left, relative to the rect's top-left, local units
  glm::vec2 size{0.f};      // local units
};

/// A text laid out for drawing.
struct TextLayout {
  std::vector<GlyphRun> runs;
  TextMetrics metrics;
  float rasterScale = 1;  // screen px per local unit
};

/// Lays `def` out with the fonts of `fonts`: spans, greedy word wrap (a word longer than the line
/// breaks between characters), alignment, and the best-fit size search.
TextLayout LayoutText(const TextDef& def, FontCache& fonts);

}  // namespace tl
