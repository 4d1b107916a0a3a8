#pragma once
#include <map>
#include <string>
#include <utility>

#include "engine/render/renderer.hpp"

typedef struct _TTF_Font TTF_Font;

namespace tl {

/// The font files of the two text styles.
struct FontPaths {
  std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

/// Opened SDL_ttf fonts by style and pixel size, kept for the cache's lifetime. Needs no video
/// subsystem, so headless layout measures exactly what a window would draw.
class FontCache {
 public:
  static constexpr int kMinPixelSize = 1;
  static constexpr int kMaxPixelSize = 512;  // px; larger sizes from content are clamped

  explicit FontCache(FontPaths paths = {});
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  /// The font at `pixelSize` (clamped to the limits), or null when its file cannot be opened (logged
  /// once per style).
  TTF_Font* Get(FontStyle style, int pixelSize);

  /// Width and height in pixels of one line of UTF-8 text; zero when the font is missing.
  glm::ivec2 Measure(FontStyle style, int pixelSize, std::string_view text);

 private:
  FontPaths paths_;
  bool ttfReady_ = false;
  bool warned_[2] = {false, false};
  std::map<std::pair<int, int>, TTF_Font*> fonts_;
  std::string scratch_;
};

}  // namespace tl
