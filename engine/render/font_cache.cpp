/*
 * Opens fonts when they are first asked for and measures single lines with them. Get stores each
 * result by style and clamped size, failures included, so a file that cannot be opened is tried
 * once per key. Measure goes through Get.
 */
#include "engine/render/font_cache.hpp"

#include <algorithm>

#include <SDL_ttf.h>

#include "engine/platform/log.hpp"

namespace tl {

FontCache::FontCache(FontPaths paths) : paths_(std::move(paths)) {
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) Log::Error("text: SDL_ttf failed to start: ", TTF_GetError());
}

// Fonts are closed before TTF_Quit, since SDL_ttf must still be running to free them.
FontCache::~FontCache() {
  for (auto& [key, font] : fonts_) {
    if (font) TTF_CloseFont(font);
  }
  if (ttfReady_) TTF_Quit();
}

TTF_Font* FontCache::Get(FontStyle style, int pixelSize) {
  if (!ttfReady_) return nullptr;
  // Clamping before the key is built makes sizes 600 and 512 share one font.
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  const int styleIndex = style == FontStyle::Bold ? 1 : 0;
  auto key = std::make_pair(styleIndex, pixelSize);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const std::string& path = styleIndex == 1 ? paths_.bold : paths_.regular;
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!font && !warned_[styleIndex]) {
    warned_[styleIndex] = true;
    Log::Error("text: cannot open font ", path, ": ", TTF_GetError());
  }
  fonts_.emplace(key, font);
  return font;
}

glm::ivec2 FontCache::Measure(FontStyle style, int pixelSize, std::string_view text) {
  TTF_Font* font = Get(style, pixelSize);
  if (!font) return {0, 0};
  // Empty text keeps this height with zero width, so a blank line still takes up room.
  int w = 0, h = TTF_FontHeight(font);
  if (!text.empty()) {
    scratch_.assign(text);
    if (TTF_SizeUTF8(font, scratch_.c_str(), &w, &h) != 0) return {0, 0};
  }
  return {w, h};
}

}  // namespace tl
