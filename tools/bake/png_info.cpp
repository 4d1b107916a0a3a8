/*
 * Accepts a PNG only after decoding it in full, then keeps nothing but its width and height; the
 * pixels are freed straight away.
 */
#include "tools/bake/png_info.hpp"

#include <stb/stb_image.h>

#include <cstring>

#include "engine/assets/sprite_info.hpp"

namespace tl::bake {

std::optional<PngInfo> PngInfo::Read(std::string_view bytes, std::string& error) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  // stb_image also reads JPEG, BMP and other formats, so the signature has to be checked first.
  // The size test comes before memcmp, which reads 8 bytes.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    error = "is not a PNG file";
    return std::nullopt;
  }
  PngInfo info;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                          &info.width, &info.height, &channels, 0);
  if (pixels == nullptr) {
    error = std::string("PNG does not decode: ") + stbi_failure_reason();
    return std::nullopt;
  }
  stbi_image_free(pixels);
  if (info.width > SpriteInfo::kMaxSide || info.height > SpriteInfo::kMaxSide) {
    error = "PNG is larger than " + std::to_string(SpriteInfo::kMaxSide) + " px on a side";
    return std::nullopt;
  }
  return info;
}

}  // namespace tl::bake
