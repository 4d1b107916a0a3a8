/*
 * Converts between encoded images, SDL surfaces and plain RGBA pixels. DecodeImage does the
 * checking and conversion to RGBA32, and DecodeImagePixels copies its surface into an Image.
 * WritePng goes the other way. Failures come back as values, and SurfacePtr frees the surfaces on
 * every return path.
 */
#include "engine/render/image_codec.hpp"

#include <algorithm>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/platform/log.hpp"

namespace tl {

void SurfaceDeleter::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }

SurfacePtr DecodeImage(std::span<const std::uint8_t> encoded, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return SurfacePtr();
  };
  if (encoded.empty()) return fail("no bytes");
  SDL_RWops* rw = SDL_RWFromConstMem(encoded.data(), static_cast<int>(encoded.size()));
  if (!rw) return fail(SDL_GetError());
  // The 1 hands the stream to SDL_image, which closes it even when decoding fails.
  SurfacePtr decoded(IMG_Load_RW(rw, 1));
  if (!decoded) return fail(IMG_GetError());
  // Checked before the conversion, so an oversized image does not cost a second surface.
  if (decoded->w <= 0 || decoded->h <= 0 || decoded->w > kMaxTextureSide || decoded->h > kMaxTextureSide) {
    return fail("image of " + std::to_string(decoded->w) + "x" + std::to_string(decoded->h) +
                " px is outside the texture limits");
  }
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) return fail(SDL_GetError());
  return rgba;
}

std::optional<Image> DecodeImagePixels(std::span<const std::uint8_t> encoded, std::string* error) {
  SurfacePtr surface = DecodeImage(encoded, error);
  if (!surface) return std::nullopt;
  Image image{surface->w, surface->h, std::vector<std::uint8_t>(static_cast<std::size_t>(surface->w) * surface->h * 4)};
  for (int y = 0; y < surface->h; ++y) {
    // Rows are copied one at a time because pitch may include padding: a row 3 px wide has 12
    // bytes of pixels, but the next may start later.
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    std::copy(row, row + surface->w * 4, image.rgba.begin() + static_cast<std::ptrdiff_t>(y) * surface->w * 4);
  }
  return image;
}

std::optional<RenderError> WritePng(const Image& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return RenderError::InvalidArgument;
  }
  // The surface borrows the image's pixels without copying or freeing them, so `image` must
  // outlive it. Saving only reads them, which is why the const_cast does no harm.
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32));
  if (!surface || IMG_SavePNG(surface.get(), path.c_str()) != 0) {
    Log::Warn("render: cannot write ", path, ": ", IMG_GetError());
    return RenderError::WriteFailed;
  }
  return std::nullopt;
}

}  // namespace tl
