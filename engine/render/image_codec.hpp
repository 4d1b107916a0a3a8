#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/render/renderer.hpp"

struct SDL_Surface;

namespace tl {

/// The largest texture side accepted from pixels or encoded images.
inline constexpr int kMaxTextureSide = 8192;  // px

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

/// Decodes PNG or JPEG bytes into a straight-alpha RGBA32 surface; null with the reason in `error`.
SurfacePtr DecodeImage(std::span<const std::uint8_t> encoded, std::string* error);

/// Decodes PNG or JPEG bytes into straight RGBA pixels; nothing, with the reason in `error`.
std::optional<Image> DecodeImagePixels(std::span<const std::uint8_t> encoded, std::string* error);

/// Writes `image` as a PNG file; nothing on success.
std::optional<RenderError> WritePng(const Image& image, const std::string& path);

}  // namespace tl
