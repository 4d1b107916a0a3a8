#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/font_cache.hpp"
#include "engine/render/renderer.hpp"

namespace tl {

/// A renderer that draws nothing, for headless runs. It keeps texture sizes (decoding images to learn
/// them) and measures text with the real fonts, so layout code behaves as it does on screen.
class NullRenderer final : public Renderer {
 public:
  explicit NullRenderer(glm::ivec2 outputSize = {1280, 720}, FontPaths fonts = {});

  glm::ivec2 OutputSize() const override { return outputSize_; }
  void BeginFrame(const Color& clear) override;
  void EndFrame() override;

  TextureResult CreateTexture(int width, int height, std::span<const std::uint8_t> rgba) override;
  TextureResult LoadTexture(std::span<const std::uint8_t> encoded) override;
  std::optional<glm::ivec2> TextureSize(TextureHandle texture) const override;
  void DestroyTexture(TextureHandle texture) override;

  /// Counted in `stats().drawCalls`, nothing more.
  void DrawQuad(const QuadDef& quad) override;
  void DrawGeometry(TextureHandle texture, std::span<const Vertex> vertices,
                    std::span<const int> indices) override;
  void DrawQuads(TextureHandle texture, std::span<const BatchQuad> quads) override;
  void DrawText(const TextDef& text) override;
  TextMetrics MeasureText(const TextDef& text) override;

  /// There are no pixels: nothing, and NotSupported.
  std::optional<Image> ReadPixels() override { return std::nullopt; }
  std::optional<RenderError> SaveScreenshotPng(const std::string& path) override {
    return RenderError::NotSupported;
  }

  RenderStats stats() const override { return stats_; }

 protected:
  void ApplyClip(const std::optional<RectF>& clip) override {}

 private:
  TextureHandle Add(int width, int height);

  glm::ivec2 outputSize_;
  std::unique_ptr<FontCache> fonts_;
  std::uint32_t nextTextureId_ = 1;
  std::unordered_map<std::uint32_t, glm::ivec2> textures_;
  RenderStats stats_;
};

}  // namespace tl
