#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/font_cache.hpp"
#include "engine/render/renderer.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

namespace tl {

class GlyphRunCache;

struct SdlRendererDef {
  enum class Target {
    Window,     // a shown SDL window (needs a video driver)
    Offscreen,  // a software surface: screenshots with no display and no video driver
  };
  Target target = Target::Offscreen;
  int width = 1280, height = 720;  // px
  std::string title = "Tidelark";
  bool software = false;  // window only: the software renderer even when acceleration exists
  bool vsync = true;      // window only
  FontPaths fonts;
};

/// The SDL2 renderer. A window frame is drawn into a target texture, which is then shown, so the
/// last frame can be read back in both modes.
class SdlRenderer final : public Renderer {
 public:
  /// Null on failure, with the reason in `error` when given.
  static std::unique_ptr<SdlRenderer> Create(const SdlRendererDef& def, std::string* error = nullptr);
  ~SdlRenderer() override;

  /// The window (null offscreen), for the app's title, text-input area and event routing.
  SDL_Window* window() const { return window_; }

  glm::ivec2 OutputSize() const override { return {width_, height_}; }
  void BeginFrame(const Color& clear) override;
  void EndFrame() override;

  TextureResult CreateTexture(int width, int height, std::span<const std::uint8_t> rgba) override;
  TextureResult LoadTexture(std::span<const std::uint8_t> encoded) override;
  std::optional<glm::ivec2> TextureSize(TextureHandle texture) const override;
  void DestroyTexture(TextureHandle texture) override;

  void DrawQuad(const QuadDef& quad) override;
  void DrawGeometry(TextureHandle texture, std::span<const Vertex> vertices,
                    std::span<const int> indices) override;
  void DrawQuads(TextureHandle texture, std::span<const BatchQuad> quads) override;
  void DrawText(const TextDef& text) override;
  TextMetrics MeasureText(const TextDef& text) override;

  std::optional<Image> ReadPixels() override;
  std::optional<RenderError> SaveScreenshotPng(const std::string& path) override;

  RenderStats stats() const override;

 protected:
  void ApplyClip(const std::optional<RectF>& clip) override;

 private:
  struct Texture {
    SDL_Texture* texture;
    int width, height;
  };
  explicit SdlRenderer(const SdlRendererDef& def);
  TextureHandle Adopt(SDL_Texture* texture, int width, int height);
  /// Draws a textured or flat quad; `texture` is null for flat.
  void Quad(SDL_Texture* texture, int texW, int texH, const std::array<glm::vec2, 4>& corners, RectF uv,
            bool flipX, bool flipY, const Color& color);
  void QuadGeometry(SDL_Texture* texture, const std::array<glm::vec2, 4>& corners, float u0, float v0,
                    float u1, float v1, const Color& color);

  int width_, height_;
  FontPaths fontPaths_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;  // window mode: the frame being drawn
  bool ownsVideo_ = false;
  bool inFrame_ = false;
  bool hasFrame_ = false;
  bool clipEmpty_ = false;
  std::int64_t frameNumber_ = 0;
  std::uint32_t nextTextureId_ = 1;
  std::unordered_map<std::uint32_t, Texture> textures_;
  std::unique_ptr<FontCache> fonts_;
  std::unique_ptr<GlyphRunCache> glyphRuns_;
  RenderStats stats_;
  std::vector<SDL_Vertex> batchVertices_;  // DrawQuads, reused between frames
  std::vector<int> batchIndices_;
};

}  // namespace tl
