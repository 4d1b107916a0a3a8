#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/renderer.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace tl {

class FontCache;

/// Textures of rendered glyph runs (one style, size and string each), rendered white so that any
/// colour or alpha is a tint: a static label costs its textures once. Runs unused for a while are
/// freed when the cache grows past its limits.
class GlyphRunCache {
 public:
  static constexpr std::size_t kMaxEntries = 1024;
  static constexpr std::size_t kMaxBytes = 48u << 20;  // bytes of texture memory

  struct Entry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::int64_t lastUsedFrame = 0;
  };

  GlyphRunCache(SDL_Renderer* renderer, FontCache& fonts) : renderer_(renderer), fonts_(fonts) {}
  ~GlyphRunCache();
  GlyphRunCache(const GlyphRunCache&) = delete;
  GlyphRunCache& operator=(const GlyphRunCache&) = delete;

  /// The run's texture, rendering it on a miss; null when the font is missing or SDL_ttf fails.
  const Entry* Get(FontStyle style, int pixelSize, std::string_view text, std::int64_t frame);
  /// Frees the least recently used runs not used in `frame` while over the limits.
  void Trim(std::int64_t frame);

  std::size_t size() const { return entries_.size(); }
  int rasterisations() const { return rasterisations_; }
  void ResetCounters() { rasterisations_ = 0; }

 private:
  SDL_Renderer* renderer_;
  FontCache& fonts_;
  std::unordered_map<std::string, Entry> entries_;
  std::size_t bytes_ = 0;
  int rasterisations_ = 0;
  std::string key_;
};

}  // namespace tl
