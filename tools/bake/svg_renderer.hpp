#pragma once

#include <string>
#include <string_view>

namespace tl::bake {

/// PNG bytes, or why the SVG could not be rendered.
struct RasterResult {
  std::string png;
  std::string error;  ///< empty on success

  bool ok() const { return error.empty(); }
};

/// Renders SVG documents to PNG with librsvg and cairo.
class SvgRenderer {
 public:
  /// Renders `svg` scaled to fit `width` x `height` px (aspect ratio kept, centred, transparent
  /// around). The document is read without a base path, so it cannot pull in other files.
  static RasterResult RenderPng(std::string_view svg, int width, int height);
};

}  // namespace tl::bake
