/*
 * Stands in for a real renderer by keeping texture sizes, counting draw calls and measuring text.
 * Both ways of making a texture end in Add, which records the size under a new id for TextureSize
 * to find. BeginFrame clears the counts, so they can still be read after EndFrame.
 */
#include "engine/render/null_renderer.hpp"

#include <SDL.h>

#include "engine/render/image_codec.hpp"
#include "engine/render/text_layout.hpp"

namespace tl {

NullRenderer::NullRenderer(glm::ivec2 outputSize, FontPaths fonts)
    : outputSize_(outputSize), fonts_(std::make_unique<FontCache>(std::move(fonts))) {}

void NullRenderer::BeginFrame(const Color& clear) {
  stats_ = {};
  ResetClip();
}

void NullRenderer::EndFrame() { ResetClip(); }

TextureHandle NullRenderer::Add(int width, int height) {
  // Ids count up from 1 and are not reused after DestroyTexture, so an old handle does not find a
  // newer texture.
  const TextureHandle handle{nextTextureId_++};
  textures_.emplace(handle.id, glm::ivec2(width, height));
  return handle;
}

TextureResult NullRenderer::CreateTexture(int width, int height, std::span<const std::uint8_t> rgba) {
  if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
      rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    return {{}, RenderError::InvalidArgument, "pixel count does not match the size"};
  }
  return {Add(width, height), std::nullopt, {}};
}

TextureResult NullRenderer::LoadTexture(std::span<const std::uint8_t> encoded) {
  std::string why;
  // The image is decoded in full, so bad data fails here too; the surface is freed on return and
  // only its size is kept.
  SurfacePtr surface = DecodeImage(encoded, &why);
  if (!surface) return {{}, RenderError::DecodeFailed, why};
  return {Add(surface->w, surface->h), std::nullopt, {}};
}

std::optional<glm::ivec2> NullRenderer::TextureSize(TextureHandle texture) const {
  auto it = textures_.find(texture.id);
  if (it == textures_.end()) return std::nullopt;
  return it->second;
}

void NullRenderer::DestroyTexture(TextureHandle texture) { textures_.erase(texture.id); }

void NullRenderer::DrawQuad(const QuadDef& quad) { ++stats_.drawCalls; }

void NullRenderer::DrawGeometry(TextureHandle texture, std::span<const Vertex> vertices,
                                std::span<const int> indices) {
  ++stats_.drawCalls;
}

void NullRenderer::DrawQuads(TextureHandle texture, std::span<const BatchQuad> quads) {
  // A batch counts as one call however many quads it holds, and an empty one as none.
  if (!quads.empty()) ++stats_.drawCalls;
}

void NullRenderer::DrawText(const TextDef& text) { ++stats_.drawCalls; }

TextMetrics NullRenderer::MeasureText(const TextDef& text) { return LayoutText(text, *fonts_).metrics; }

}  // namespace tl
