/*
 * Keeps one white texture per style, size and string. Get looks a run up, or renders it through
 * the font cache and counts its bytes; Trim uses the frame numbers Get stamps to free the oldest
 * runs. Callers should not hold an entry past the Trim that may erase it.
 */
#include "engine/render/glyph_run_cache.hpp"

#include <algorithm>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/platform/log.hpp"
#include "engine/render/font_cache.hpp"

namespace tl {

GlyphRunCache::~GlyphRunCache() {
  for (auto& [key, e] : entries_) {
    if (e.texture) SDL_DestroyTexture(e.texture);
  }
}

const GlyphRunCache::Entry* GlyphRunCache::Get(FontStyle style, int pixelSize, std::string_view text,
                                               std::int64_t frame) {
  key_.clear();
  key_.push_back(style == FontStyle::Bold ? 'b' : 'r');
  key_.append(std::to_string(pixelSize));
  // The separator keeps size and text apart: without it, size 1 with "2x" and size 12 with "x"
  // would share a key.
  key_.push_back('\0');
  key_.append(text);
  auto it = entries_.find(key_);
  if (it != entries_.end()) {
    it->second.lastUsedFrame = frame;
    return it->second.texture ? &it->second : nullptr;
  }
  TTF_Font* font = fonts_.Get(style, pixelSize);
  // A missing font leaves no entry here; the font cache already remembers that failure.
  if (!font) return nullptr;
  const std::string text0(text);
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text0.c_str(), SDL_Color{255, 255, 255, 255});
  Entry entry;
  entry.lastUsedFrame = frame;
  if (surface) {
    entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    entry.width = surface->w;
    entry.height = surface->h;
    SDL_FreeSurface(surface);
  }
  if (!entry.texture) {
    // Remembered as a miss, so a run SDL cannot render is not retried every frame.
    Log::Warn("text: cannot render a run of ", text.size(), " bytes: ", SDL_GetError());
  } else {
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
    bytes_ += static_cast<std::size_t>(entry.width) * entry.height * 4;
  }
  ++rasterisations_;
  // Rehashing an unordered_map does not move its elements, so pointers returned earlier survive
  // this insertion.
  auto [inserted, ok] = entries_.emplace(key_, entry);
  return inserted->second.texture ? &inserted->second : nullptr;
}

void GlyphRunCache::Trim(std::int64_t frame) {
  if (entries_.size() <= kMaxEntries && bytes_ <= kMaxBytes) return;
  std::vector<std::pair<std::int64_t, std::string>> byAge;
  byAge.reserve(entries_.size());
  for (auto& [key, e] : entries_) {
    // Runs used in this frame are spared even over the limits, so their pointers stay valid. Keys
    // are copied because erasing an entry destroys its own.
    if (e.lastUsedFrame < frame) byAge.emplace_back(e.lastUsedFrame, key);
  }
  std::sort(byAge.begin(), byAge.end());
  // Trim to three quarters so a full cache does not trim again next frame.
  const std::size_t entryGoal = kMaxEntries * 3 / 4, byteGoal = kMaxBytes / 4 * 3;
  // Oldest first, until both goals hold: 768 entries and 36 MiB.
  for (auto& [age, key] : byAge) {
    if (entries_.size() <= entryGoal && bytes_ <= byteGoal) break;
    auto it = entries_.find(key);
    if (it->second.texture) {
      bytes_ -= static_cast<std::size_t>(it->second.width) * it->second.height * 4;
      SDL_DestroyTexture(it->second.texture);
    }
    entries_.erase(it);
  }
}

}  // namespace tl
