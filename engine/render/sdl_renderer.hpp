#pragma once
#include <array>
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
    Offscreen,  // no display: GL through SDL's offscreen video driver (EGL), or a software surface
  };
  Target target = Target::Offscreen;
  int width = 1280, height = 720;  // px
  std::string title = "Tidelark";
  bool software = false;  // SDL's software renderer even where a GL context can be made
  bool vsync = true;      // window only
  FontPaths fonts;
};

/// The SDL2 renderer: SDL's accelerated renderer (the GPU in a window, Mesa's GL through the
/// offscreen video driver when headless), or its software renderer when asked or when no GL context
/// can be made (said once in the log). An accelerated frame is drawn into a target texture, which a
/// window then shows, so the last frame can be read back on every path.
class SdlRenderer final : public Renderer {
 public:
  /// Null on failure, with the reason in `error` when given.
  static std::unique_ptr<SdlRenderer> Create(const SdlRendererDef& def, std::string* error = nullptr);
  ~SdlRenderer() override;

  /// The window (null offscreen), for the app's title, text-input area and event routing.
  SDL_Window* window() const { return target_ == SdlRendererDef::Target::Window ? window_ : nullptr; }
  /// Whether frames are drawn by SDL's accelerated renderer (false: its software renderer).
  bool accelerated() const { return accelerated_; }
  /// The graphics device that draws the frames, as the driver names it ("llvmpipe (LLVM 15.0.6, 256
  /// bits)"), or SDL's render driver name ("software") when there is no GL device.
  std::string GraphicsDeviceName() const;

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

  void DrawPixels(const RectF& screen, int width, int height, std::span<const std::uint8_t> rgba) override;

  std::optional<Image> ReadPixels() override;
  std::optional<RenderError> SaveScreenshotPng(const std::string& path) override;

  RenderStats stats() const override;

 protected:
  void ApplyClip(const std::optional<RectF>& clip) override;

 private:
  struct Texture {
    SDL_Texture* texture;
    int width, height;
    bool opaque;  // every pixel has full alpha
  };
  explicit SdlRenderer(const SdlRendererDef& def);
  /// GL offscreen: a hidden window of the offscreen video driver with the `opengl` renderer.
  bool OpenOffscreenGl(const SdlRendererDef& def, std::string& why);
  void CloseVideo();
  TextureHandle Adopt(SDL_Texture* texture, int width, int height, bool opaque);
  /// Draws a textured or flat quad; `texture` is null for flat. Drawn unblended when the tint and
  /// the texture are both opaque.
  void Quad(SDL_Texture* texture, int texW, int texH, bool texOpaque, const std::array<glm::vec2, 4>& corners, RectF uv,
            bool flipX, bool flipY, const Color& color);
  void QuadGeometry(SDL_Texture* texture, const std::array<glm::vec2, 4>& corners, float u0, float v0,
                    float u1, float v1, const Color& color);
  /// Sets how the next draw of `texture` (or of a flat shape when null) mixes with the frame.
  void UseBlend(SDL_Texture* texture, bool blend);

  int width_, height_;
  FontPaths fontPaths_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;  // accelerated: the frame being drawn
  SdlRendererDef::Target target_;
  bool accelerated_ = false;
  bool ownsVideo_ = false;
  // The textures of DrawPixels: this frame's, and the last frame's, freed when this one ends.
  std::vector<SDL_Texture*> pictures_, lastPictures_;
  bool inFrame_ = false;
  bool hasFrame_ = false;
  bool clipEmpty_ = false;
  std::int64_t frameNumber_ = 0;
  std::uint32_t nextTextureId_ = 1;
  std::unordered_map<std::uint32_t, Texture> textures_;
  std::vector<SDL_Vertex> geometry_;  // reused by DrawGeometry
  std::unique_ptr<FontCache> fonts_;
  std::unique_ptr<GlyphRunCache> glyphRuns_;
  RenderStats stats_;
  std::vector<SDL_Vertex> batchVertices_;  // DrawQuads, reused between frames
  std::vector<int> batchIndices_;
};

}  // namespace tl
