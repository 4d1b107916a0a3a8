#pragma once
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/image_codec.hpp"
#include "engine/render/renderer.hpp"

namespace tl::test {

using Rgba = std::array<std::uint8_t, 4>;

/// Where tests leave their PNGs for a person to look at.
inline std::filesystem::path OutputDir() {
  std::filesystem::path dir = std::filesystem::path(TL_BINARY_DIR) / "test-output" / "render";
  std::filesystem::create_directories(dir);
  return dir;
}

/// Each channel within `tolerance` of the expected value.
inline ::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance = 2) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance) {
      return ::testing::AssertionFailure()
             << "got (" << +actual[0] << "," << +actual[1] << "," << +actual[2] << "," << +actual[3] << ") want ("
             << +expected[0] << "," << +expected[1] << "," << +expected[2] << "," << +expected[3] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

/// The bounding box of pixels that differ from `background`; w = 0 when there are none.
inline RectF LitBounds(const Image& img, const Rgba& background, RectF area) {
  int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
  for (int y = static_cast<int>(area.y); y < static_cast<int>(area.yMax()) && y < img.height; ++y) {
    for (int x = static_cast<int>(area.x); x < static_cast<int>(area.xMax()) && x < img.width; ++x) {
      if (img.At(x, y) != background) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
  }
  if (x1 < 0) return {};
  return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
          static_cast<float>(y1 - y0 + 1)};
}

/// PNG bytes of a small image (written through the engine's own PNG writer).
inline std::vector<std::uint8_t> PngBytes(const Image& img, const std::string& name) {
  const std::filesystem::path path = OutputDir() / name;
  EXPECT_FALSE(WritePng(img, path.string()).has_value());
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A width × 1 image whose columns take the given colours.
inline Image Stripes(const std::vector<Rgba>& columns) {
  Image img{static_cast<int>(columns.size()), 1, {}};
  for (const Rgba& c : columns) img.rgba.insert(img.rgba.end(), c.begin(), c.end());
  return img;
}

}  // namespace tl::test
