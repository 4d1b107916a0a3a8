#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tl::bake {

/// What the baker needs of a PNG source that goes into a bundle as it is: its size, once the whole
/// image has been decoded, so a truncated or damaged file is refused at bake time, not at load time.
struct PngInfo {
  int width = 0;   ///< px
  int height = 0;  ///< px

  /// The size of the PNG in `bytes`, or nothing with `error` set when they are not a PNG that
  /// decodes or a side is larger than the sprite limit.
  static std::optional<PngInfo> Read(std::string_view bytes, std::string& error);
};

}  // namespace tl::bake
