/*
 * Turns a text definition into positioned glyph runs. LayoutText parses the markup into spans,
 * takes a raster scale from the transform and lets a Layouter break the spans into lines and then
 * place them. Breaking and placing work in raster pixels, and the results are divided by the scale
 * to return to local units. Best fit repeats the whole layout at different sizes, which works
 * because each run resets the Layouter's state.
 */
#include "engine/render/text_layout.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <SDL_ttf.h>

#include "engine/render/font_cache.hpp"

namespace tl {
namespace {

constexpr float kFitTolerance = 0.5f;  // px a laid-out text may exceed its rect and still fit

// "#RRGGBB" or "#RRGGBBAA", optionally quoted.
std::optional<Color> ParseHexColor(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  // The accepted lengths, 7 and 9, include the '#'.
  if (v.empty() || v.front() != '#' || (v.size() != 7 && v.size() != 9)) return std::nullopt;
  return Color::FromHex(v);
}

// The whole string must be a number, so "12px" is refused. Zero, negatives and NaN fail the `value
// > 0` test, and large sizes are capped.
std::optional<float> ParseSize(std::string_view v) {
  float value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (ec != std::errc() || end != v.data() + v.size() || !(value > 0)) return std::nullopt;
  return std::min(value, static_cast<float>(FontCache::kMaxPixelSize));
}

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for stray continuation bytes).
std::size_t Utf8Length(unsigned char lead) {
  // Tested from the largest down: 0xE2, the first byte of the euro sign, fails the first test and
  // gives 3.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

enum class PieceKind { Word, Space, Break };
// A stretch of one kind of text from a single span. A word whose style changes midway is therefore
// several Word pieces in a row, which BuildLines joins again.
struct Piece {
  PieceKind kind;
  int span;
  std::string text;
};
struct LineItem {
  int span;
  std::string text;
};
using Line = std::vector<LineItem>;

// The resolved look of a span, with its size already in raster pixels.
struct SpanFont {
  FontStyle style;
  int pixelSize;
  Color color;
};

// Keeps references to the spans, the definition and the font cache, so all three must outlive it.
class Layouter {
 public:
  Layouter(const std::vector<TextSpan>& spans, const TextDef& def, FontCache& fonts)
      : spans_(spans), def_(def), fonts_(fonts) {}

  TextLayout Run(float size, float scale, bool* brokeWord) {
    scale_ = scale;
    brokeWord_ = false;
    fontsBySpan_.clear();
    for (const TextSpan& s : spans_) {
      // A span's own alpha is multiplied by the text's: 0.5 under 0.5 gives 0.25, so fading the
      // text fades coloured spans too.
      Color c = s.color ? s.color->WithAlpha(s.color->a * def_.color.a) : def_.color;
      // A span with its own size ignores `size`, so best fit does not shrink or grow it.
      fontsBySpan_.push_back({s.bold ? FontStyle::Bold : FontStyle::Regular, PixelSize(s.size.value_or(size)), c});
    }
    baseFont_ = {def_.style, PixelSize(size), def_.color};
    // An infinite width makes every overflow test false, so only explicit line breaks start new
    // lines.
    maxWidth_ = def_.wrap ? std::max(0.f, def_.rect.w * scale) : std::numeric_limits<float>::infinity();
    BuildLines();
    TextLayout out = Place(size);
    if (brokeWord) *brokeWord = brokeWord_;
    return out;
  }

 private:
  int PixelSize(float localSize) const {
    // A size of 14 at scale 1.5 is rasterised at 21 px, if that lies within the cache's limits.
    return std::clamp(static_cast<int>(std::lround(localSize * scale_)), FontCache::kMinPixelSize,
                      FontCache::kMaxPixelSize);
  }
  float Width(int span, std::string_view text) {
    const SpanFont& f = fontsBySpan_[span];
    return static_cast<float>(fonts_.Measure(f.style, f.pixelSize, text).x);
  }

  // Splits the spans in reading order. Breaks are never merged, so two in a row leave an empty
  // line. A UTF-8 sequence cut off at the end of a span is limited to the bytes that exist.
  std::vector<Piece> Pieces() const {
    std::vector<Piece> out;
    for (int si = 0; si < static_cast<int>(spans_.size()); ++si) {
      const std::string& t = spans_[si].text;
      for (std::size_t i = 0; i < t.size();) {
        const char c = t[i];
        const PieceKind kind =
            c == '\n' ? PieceKind::Break : (c == ' ' || c == '\t') ? PieceKind::Space : PieceKind::Word;
        const std::size_t len =
            kind == PieceKind::Word ? std::min(Utf8Length(static_cast<unsigned char>(c)), t.size() - i) : 1;
        // A tab is laid out as one space.
        const std::string_view chunk = kind == PieceKind::Space ? std::string_view(" ") : std::string_view(t).substr(i, len);
        if (kind != PieceKind::Break && !out.empty() && out.back().kind == kind && out.back().span == si) {
          out.back().text.append(chunk);
        } else {
          out.push_back({kind, si, std::string(chunk)});
        }
        i += len;
      }
    }
    return out;
  }

  // `continuation` is true after a wrap and false after an explicit break; it decides whether
  // leading spaces are kept.
  void NewLine(bool continuation) {
    lines_.emplace_back();
    x_ = 0;
    lineHasWord_ = false;
    continuation_ = continuation;
  }
  // Joins text of the same span into one item, which Place later measures and emits as a single
  // run. It leaves x_ to the caller.
  void Append(int span, std::string_view text) {
    Line& line = lines_.back();
    if (!line.empty() && line.back().span == span) {
      line.back().text.append(text);
    } else {
      line.push_back({span, std::string(text)});
    }
  }

  // Places a word that does not fit a line of its own, breaking it between characters.
  void PlaceBrokenWord(const std::vector<const Piece*>& word, float lead) {
    brokeWord_ = true;
    x_ = lead;
    for (const Piece* p : word) {
      std::string current;
      float currentStart = x_;
      for (std::size_t i = 0; i < p->text.size();) {
        const std::size_t len = std::min(Utf8Length(static_cast<unsigned char>(p->text[i])), p->text.size() - i);
        std::string candidate = current + p->text.substr(i, len);
        // Measures the whole stretch so far rather than adding up single characters.
        const float w = Width(p->span, candidate);
        // The second condition lets at least one character onto each line, so a rectangle narrower
        // than a glyph still makes progress. With characters 10 px wide and a limit of 25, "abcde"
        // becomes "ab", "cd", "e".
        if (currentStart + w > maxWidth_ && (lineHasWord_ || !current.empty())) {
          if (!current.empty()) Append(p->span, current);
          NewLine(true);
          current = p->text.substr(i, len);
          currentStart = 0;
          x_ = Width(p->span, current);
        } else {
          current = std::move(candidate);
          x_ = currentStart + w;
        }
        lineHasWord_ = lineHasWord_ || !current.empty();
        i += len;
      }
      if (!current.empty()) Append(p->span, current);
    }
  }

  void BuildLines() {
    lines_.clear();
    NewLine(false);
    std::vector<Piece> pieces = Pieces();
    // Spaces wait here until a word follows. Those before a break or at the end of the text are
    // dropped, and so are those at a wrap.
    std::vector<const Piece*> pendingSpaces;
    float pendingWidth = 0;
    for (std::size_t i = 0; i < pieces.size();) {
      const Piece& p = pieces[i];
      if (p.kind == PieceKind::Break) {
        NewLine(false);
        pendingSpaces.clear();
        pendingWidth = 0;
        ++i;
        continue;
      }
      if (p.kind == PieceKind::Space) {
        pendingSpaces.push_back(&p);
        pendingWidth += Width(p.span, p.text);
        ++i;
        continue;
      }
      std::vector<const Piece*> word;
      float w = 0;
      // Gathers adjacent Word pieces across spans, so a change of style inside a word is no place
      // to wrap.
      for (; i < pieces.size() && pieces[i].kind == PieceKind::Word; ++i) {
        word.push_back(&pieces[i]);
        w += Width(pieces[i].span, pieces[i].text);
      }
      // Leading spaces count at the start of a paragraph, never after a wrap.
      if (lineHasWord_ && x_ + pendingWidth + w > maxWidth_) NewLine(true);
      const bool keepSpaces = lineHasWord_ || !continuation_;
      // With the pen at 50, a space of 5 and a word of 50, a limit of 100 forces a wrap and the
      // word starts at 0. At a limit of 110 it starts at 55.
      const float lead = lineHasWord_ ? x_ + pendingWidth : (keepSpaces ? pendingWidth : 0);
      if (keepSpaces) {
        for (const Piece* s : pendingSpaces) Append(s->span, s->text);
      }
      if (lead + w > maxWidth_) {
        PlaceBrokenWord(word, lead);
      } else {
        for (const Piece* wp : word) Append(wp->span, wp->text);
        x_ = lead + w;
        lineHasWord_ = true;
      }
      pendingSpaces.clear();
      pendingWidth = 0;
    }
  }

  TextLayout Place(float size) {
    TextLayout out;
    out.rasterScale = scale_;
    out.metrics.fontSize = size;
    // Empty text has no lines, whereas a lone line break gives two empty ones.
    if (spans_.empty()) return out;
    struct PlacedLine {
      std::vector<GlyphRun> runs;
      float width = 0, height = 0, ascent = 0;
    };
    std::vector<PlacedLine> placed;
    for (Line& line : lines_) {
      // Trailing spaces take no room at the end of a line.
      while (!line.empty()) {
        std::string& t = line.back().text;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (!t.empty()) break;
        line.pop_back();
      }
      PlacedLine pl;
      // The base font gives a line without glyphs its height.
      TTF_Font* base = fonts_.Get(baseFont_.style, baseFont_.pixelSize);
      if (base) {
        pl.height = static_cast<float>(TTF_FontLineSkip(base));
        pl.ascent = static_cast<float>(TTF_FontAscent(base));
      }
      bool first = true;
      for (const LineItem& item : line) {
        const SpanFont& f = fontsBySpan_[item.span];
        TTF_Font* font = fonts_.Get(f.style, f.pixelSize);
        if (!font) continue;
        // The first usable run discards the base font's height, so a line of only small text is
        // not kept taller than it needs.
        if (first) {
          pl.height = 0;
          pl.ascent = 0;
          first = false;
        }
        const glm::ivec2 sz = fonts_.Measure(f.style, f.pixelSize, item.text);
        // For now the position's y holds the run's own ascent; the placing loop below turns it
        // into a top edge.
        GlyphRun run{item.text, f.style, f.pixelSize, f.color, {pl.width, static_cast<float>(TTF_FontAscent(font))},
                     glm::vec2(sz)};
        pl.width += static_cast<float>(sz.x);
        pl.height = std::max(pl.height, static_cast<float>(TTF_FontLineSkip(font)));
        pl.ascent = std::max(pl.ascent, static_cast<float>(TTF_FontAscent(font)));
        pl.runs.push_back(std::move(run));
      }
      placed.push_back(std::move(pl));
    }
    float blockWidth = 0, blockHeight = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      blockWidth = std::max(blockWidth, placed[i].width);
      // Line spacing applies between lines, not after the last: two lines of 20 at spacing 1.5
      // make 50.
      blockHeight += i + 1 < placed.size() ? placed[i].height * def_.lineSpacing : placed[i].height;
    }
    const float boxW = def_.rect.w * scale_, boxH = def_.rect.h * scale_;
    float y = 0;
    switch (def_.verticalAlign) {
      case VerticalAlign::Top: y = 0; break;
      // A block taller than the box gets a negative offset and sticks out equally above and below.
      case VerticalAlign::Middle: y = (boxH - blockHeight) / 2; break;
      case VerticalAlign::Bottom: y = boxH - blockHeight; break;
    }
    for (PlacedLine& pl : placed) {
      float x = 0;
      switch (def_.horizontalAlign) {
        case HorizontalAlign::Left: x = 0; break;
        case HorizontalAlign::Center: x = (boxW - pl.width) / 2; break;
        case HorizontalAlign::Right: x = boxW - pl.width; break;
      }
      for (GlyphRun& run : pl.runs) {
        // Whole raster pixels keep glyphs sharp when the text is drawn unrotated.
        const float rx = std::round(x + run.position.x);
        // Puts all runs of a line on one baseline: with a line ascent of 20, a run whose ascent is
        // 12 starts 8 px below the line's top.
        const float ry = std::round(y + pl.ascent - run.position.y);
        run.position = glm::vec2(rx, ry) / scale_;
        run.size /= scale_;
        out.runs.push_back(std::move(run));
      }
      y += pl.height * def_.lineSpacing;
    }
    out.metrics.size = glm::vec2(blockWidth, blockHeight) / scale_;
    out.metrics.lineCount = static_cast<int>(placed.size());
    return out;
  }

  const std::vector<TextSpan>& spans_;
  const TextDef& def_;
  FontCache& fonts_;
  float scale_ = 1;
  float maxWidth_ = 0;
  // Parallel to spans_: the index stored in pieces and line items selects the entry.
  std::vector<SpanFont> fontsBySpan_;
  SpanFont baseFont_{};
  std::vector<Line> lines_;
  // Where the last placed word ends, in raster pixels; pending spaces are not counted.
  float x_ = 0;
  // Wrapping needs a word on the line already, otherwise an overlong word would leave an empty
  // line behind.
  bool lineHasWord_ = false;
  bool continuation_ = false;
  bool brokeWord_ = false;
};

}  // namespace

// Bold, colour and size are tracked separately, so tags may close in any order, and an unclosed
// tag lasts to the end. The innermost open colour or size wins. "a<b>c</b>" gives a plain "a" and
// a bold "c".
std::vector<TextSpan> ParseRichText(std::string_view text, bool richText, bool baseBold) {
  std::vector<TextSpan> spans;
  if (!richText) {
    if (!text.empty()) spans.push_back({std::string(text), baseBold, std::nullopt, std::nullopt});
    return spans;
  }
  int boldDepth = 0;
  std::vector<Color> colors;
  std::vector<float> sizes;
  std::string current;
  // Must run before a tag changes the state, so that the text collected so far keeps the old
  // style.
  auto flush = [&] {
    if (current.empty()) return;
    spans.push_back({std::move(current), baseBold || boldDepth > 0,
                     colors.empty() ? std::nullopt : std::optional<Color>(colors.back()),
                     sizes.empty() ? std::nullopt : std::optional<float>(sizes.back())});
    current.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        bool taken = true;
        if (tag == "b") {
          flush();
          ++boldDepth;
        } else if (tag == "/b" && boldDepth > 0) {
          flush();
          --boldDepth;
        } else if (tag.starts_with("color=") && ParseHexColor(tag.substr(6))) {
          flush();
          colors.push_back(*ParseHexColor(tag.substr(6)));
        } else if (tag == "/color" && !colors.empty()) {
          flush();
          colors.pop_back();
        } else if (tag.starts_with("size=") && ParseSize(tag.substr(5))) {
          flush();
          sizes.push_back(*ParseSize(tag.substr(5)));
        } else if (tag == "/size" && !sizes.empty()) {
          flush();
          sizes.pop_back();
        } else {
          // An unknown, malformed or unmatched tag stays as visible text. Only its '<' is
          // consumed, so in "<<b>x" the first '<' is printed and the "<b>" after it still works.
          taken = false;
        }
        if (taken) {
          i = close + 1;
          continue;
        }
      }
    }
    current.push_back(text[i]);
    ++i;
  }
  flush();
  return spans;
}

TextLayout LayoutText(const TextDef& def, FontCache& fonts) {
  const std::vector<TextSpan> spans = ParseRichText(def.text, def.richText, def.style == FontStyle::Bold);
  const glm::mat3& m = def.transform;
  // The square root of the area scale: stretching by 2 and 3 gives about 2.45. Rotation leaves it
  // unchanged and the absolute value ignores mirroring.
  float scale = std::sqrt(std::abs(m[0][0] * m[1][1] - m[0][1] * m[1][0]));
  // The negated test also catches NaN. A collapsed transform falls back to 1 because positions are
  // later divided by the scale.
  if (!(scale > 1e-4f) || !std::isfinite(scale)) scale = 1;
  Layouter layouter(spans, def, fonts);
  if (!def.bestFit) return layouter.Run(def.fontSize, scale, nullptr);

  int lo = std::max(1, std::min(def.minSize, def.maxSize)), hi = std::max(lo, def.maxSize);
  // If no size fits, the smallest is used and the text may overflow.
  int best = lo;
  // Binary search, relying on larger sizes not fitting once a smaller one fails. For 10 to 20 it
  // tries 15 first, then 18 if that fits or 12 if not.
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    bool broke = false;
    TextLayout trial = layouter.Run(static_cast<float>(mid), scale, &broke);
    // A size that splits a word counts as too large even if the block fits. The tolerance is in
    // raster pixels, so at scale 2 it allows 0.25 local units.
    const bool fits = !broke && trial.metrics.size.y <= def.rect.h + kFitTolerance / scale &&
                      trial.metrics.size.x <= def.rect.w + kFitTolerance / scale;
    if (fits) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // Laid out again because the last trial may have been a size that did not fit.
  return layouter.Run(static_cast<float>(best), scale, nullptr);
}

}  // namespace tl
