#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/color.hpp"
#include "engine/render/renderer.hpp"

namespace tl {

/// Draws lit triangles into a picture on the CPU with a depth test, at `kSupersample` times the
/// screen resolution, and averages it down to screen pixels: where surfaces touch or cross, each
/// sample shows the nearest one (no painter's-order mistakes), and edges come out smooth.
class TriangleRasterizer {
 public:
  static constexpr int kSupersample = 2;  // samples per screen pixel along each axis
  static constexpr int kMaxSide = 4096;   // screen px: larger areas are cut to this
  static constexpr int kBandRows = 32;    // sample rows drawn together by one thread in `DrawAll`
  static constexpr int kMaxThreads = 8;   // threads that draw bands side by side, the caller's included

  /// One triangle as `Draw` takes it.
  struct Triangle {
    std::array<glm::vec3, 3> screen;
    std::array<Color, 3> colour;
    std::array<glm::vec2, 3> uv;
    const Image* texture;
  };

  /// Starts an empty (transparent) picture of the screen pixels x..x+width, y..y+height.
  void Begin(int x, int y, int width, int height);

  /// One triangle: screen positions (px) with their depth in z (smaller is nearer), straight-alpha
  /// colours, and texture coordinates into `texture` (straight RGBA, repeated), which may be null.
  /// Translucent samples blend over what is drawn and leave the depth as it is.
  void Draw(const std::array<glm::vec3, 3>& screen, const std::array<Color, 3>& colour,
            const std::array<glm::vec2, 3>& uv, const Image* texture);

  /// Draws the triangles in the order given, the same picture as `Draw` on each in turn: every
  /// sample sees the same triangles in the same order. The picture is cut into bands of rows,
  /// drawn side by side on up to `kMaxThreads` threads; returns once all are drawn.
  void DrawAll(std::span<const Triangle* const> ordered);

  /// The picture at screen resolution: straight-alpha RGBA rows, top to bottom, `width()` ×
  /// `height()` pixels. Valid until the next `Begin`.
  std::span<const std::uint8_t> Resolve();

  int x() const { return x_; }
  int y() const { return y_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  /// The sample rows a triangle can reach, cut to the picture (first > last: none).
  std::pair<int, int> SampleRows(const std::array<glm::vec3, 3>& screen) const;
  /// Clears the samples of rows first..last: transparent and far.
  void ClearRows(int firstRow, int lastRow);
  /// Averages the samples of pixel rows first..last into `resolved_`.
  void ResolveRows(int firstRow, int lastRow);
  /// `Draw`, on the sample rows first..last only.
  void DrawRows(const std::array<glm::vec3, 3>& screen, const std::array<Color, 3>& colour,
                const std::array<glm::vec2, 3>& uv, const Image* texture, int firstRow, int lastRow);

  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  int samplesW_ = 0, samplesH_ = 0;
  std::vector<std::uint32_t> colour_;  // premultiplied RGBA, one per sample
  std::vector<float> depth_;
  // Per sample row, the first and last sample any triangle's span reached (first > last: none).
  std::vector<int> rowFirst_, rowLast_;
  std::vector<std::uint8_t> resolved_;
  bool cleared_ = false;          // the samples were cleared since `Begin`
  bool resolvedCurrent_ = false;  // `resolved_` holds the picture as drawn so far
  std::vector<std::vector<const Triangle*>> bands_;  // DrawAll: each band's triangles, in order
};

}  // namespace tl
