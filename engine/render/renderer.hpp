#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "engine/core/color.hpp"

namespace tl {

/// A texture owned by a renderer. Zero is "no texture"; a handle of a destroyed texture draws nothing.
struct TextureHandle {
  std::uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(const TextureHandle&, const TextureHandle&) = default;
};

/// An axis-aligned rectangle: x, y of its top-left corner, width and height (units given by its use).
struct RectF {
  float x = 0, y = 0, w = 0, h = 0;
  float xMax() const { return x + w; }
  float yMax() const { return y + h; }
  bool Contains(glm::vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  friend bool operator==(const RectF&, const RectF&) = default;
};

enum class RenderError {
  InvalidArgument,  // sizes, pixel counts or indices that do not fit together
  DecodeFailed,     // the bytes are not an image SDL_image can read
  CreateFailed,     // the backend could not create the texture
  NoFrame,          // no finished frame to read (before the first EndFrame, or mid-frame)
  NotSupported,     // the backend draws nothing (null renderer)
  WriteFailed,      // the PNG could not be written
};
const char* ToString(RenderError error);

/// A texture handle, or the reason there is none.
struct TextureResult {
  TextureHandle texture;
  std::optional<RenderError> error;
  std::string message;
  bool ok() const { return !error.has_value(); }
};

/// Pixels read back from a frame: RGBA bytes, rows top to bottom, no padding.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  /// The pixel at (x, y), 0 <= x < width, 0 <= y < height.
  std::array<std::uint8_t, 4> At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

/// One textured quad. Screen space is in pixels, origin at the top-left, y down.
/// Colours are straight (not premultiplied) alpha everywhere: textures hold straight RGBA, the tint
/// multiplies colour and alpha, and blending is "source over" (dst = src·a + dst·(1 − a)).
struct QuadDef {
  TextureHandle texture;      // none: a flat quad of `color`
  RectF uv{0, 0, 1, 1};       // normalised source rect; outside 0..1 the texture repeats (UV scrolling)
  std::array<glm::vec2, 4> corners{};  // destination: top-left, top-right, bottom-right, bottom-left
  Color color = Color::White();        // tint, multiplied with the texture
  bool flipX = false, flipY = false;

  /// Destination corners of an axis-aligned screen rectangle.
  static std::array<glm::vec2, 4> CornersOf(const RectF& screen);
  /// Destination corners of `local` mapped by the 2D affine `localToScreen` (column-major, the
  /// translation in the third column).
  static std::array<glm::vec2, 4> CornersOf(const glm::mat3& localToScreen, const RectF& local);
};

/// A vertex of `DrawGeometry`: screen position (px), straight-alpha colour, texture coordinate (0..1).
struct Vertex {
  glm::vec2 position{0.f};
  Color color = Color::White();
  glm::vec2 uv{0.f};
};

/// One quad of `DrawQuads`: destination corners (top-left, top-right, bottom-right, bottom-left, px),
/// a normalised source rect inside the texture (no repeat) and a straight-alpha tint.
struct BatchQuad {
  std::array<glm::vec2, 4> corners{};
  RectF uv{0, 0, 1, 1};
  Color color = Color::White();
};

enum class FontStyle { Regular, Bold };
enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

/// A block of text laid out inside `rect`. The rich-text subset (when `richText` is on) is
/// <b>…</b>, <color=#RRGGBB[AA]>…</color> and <size=N>…</size>; other tags show as written.
/// Text is rasterised at its on-screen size (font size × the scale of `transform`), so it stays
/// crisp under canvas scaling; wrapping is decided at that size too.
struct TextDef {
  std::string_view text;                 // UTF-8, read during the call only; '\n' breaks the line
  FontStyle style = FontStyle::Regular;
  float fontSize = 24;                   // px in the units of `rect`
  Color color = Color::White();
  RectF rect;                            // layout box, in the local units of `transform`
  glm::mat3 transform{1.f};              // local → screen
  HorizontalAlign horizontalAlign = HorizontalAlign::Left;
  VerticalAlign verticalAlign = VerticalAlign::Top;
  bool wrap = true;                      // break lines at the rect's width
  bool richText = false;
  float lineSpacing = 1;                 // × the font's line height
  /// Picks the largest size in [minSize, maxSize] at which the text fits the rect (then `fontSize`
  /// is ignored); the smallest when nothing fits.
  bool bestFit = false;
  int minSize = 10, maxSize = 40;
};

/// The laid-out extent of a text, in the units of its rect.
struct TextMetrics {
  glm::vec2 size{0.f};
  float fontSize = 0;  // the size used (the best-fit choice when that is on)
  int lineCount = 0;
};

/// Counters of the current frame, for tests and benchmarks.
struct RenderStats {
  int drawCalls = 0;
  int textRasterisations = 0;  // glyph runs rendered into new textures this frame
  int cachedGlyphRuns = 0;     // glyph-run textures held by the text cache
};

/// Draws the frame: textured and flat quads, triangle meshes and text, under a stack of clip
/// rectangles. Drawing calls are only valid between `BeginFrame` and `EndFrame`; everything is
/// drawn in call order (the caller sorts). Main thread only.
class Renderer {
 public:
  virtual ~Renderer() = default;

  /// The size of the frame in pixels.
  virtual glm::ivec2 OutputSize() const = 0;

  /// Starts a frame cleared to `clear`.
  virtual void BeginFrame(const Color& clear) = 0;
  /// Finishes the frame and shows it (a window presents; offscreen keeps it for `ReadPixels`).
  virtual void EndFrame() = 0;

  /// A texture from `width` × `height` straight-alpha RGBA pixels, rows top to bottom.
  virtual TextureResult CreateTexture(int width, int height, std::span<const std::uint8_t> rgba) = 0;
  /// A texture decoded from PNG or JPEG bytes.
  virtual TextureResult LoadTexture(std::span<const std::uint8_t> encoded) = 0;
  /// The size in pixels, or nothing for an unknown or destroyed handle.
  virtual std::optional<glm::ivec2> TextureSize(TextureHandle texture) const = 0;
  virtual void DestroyTexture(TextureHandle texture) = 0;

  virtual void DrawQuad(const QuadDef& quad) = 0;
  /// Triangles (three indices each) over `vertices`; out-of-range indices refuse the whole call.
  virtual void DrawGeometry(TextureHandle texture, std::span<const Vertex> vertices,
                            std::span<const int> indices) = 0;
  /// Many quads of one texture (none: flat quads) in one draw, in order. Backends keep their buffers
  /// between frames, so a batch no larger than the last costs no allocation. The default draws them
  /// as one `DrawGeometry`.
  virtual void DrawQuads(TextureHandle texture, std::span<const BatchQuad> quads);
  virtual void DrawText(const TextDef& text) = 0;
  virtual TextMetrics MeasureText(const TextDef& text) = 0;

  /// Limits drawing to `screen` (px) intersected with the current clip, until the matching PopClip.
  void PushClip(const RectF& screen);
  void PopClip();
  /// The current clip rectangle, or nothing when drawing is not clipped.
  std::optional<RectF> CurrentClip() const;

  /// Draws `width` × `height` straight-alpha RGBA pixels (rows top to bottom) blended over the
  /// screen rectangle `screen` (px), for pictures made on the CPU each frame.
  virtual void DrawPixels(const RectF& screen, int width, int height, std::span<const std::uint8_t> rgba);

  /// The last finished frame (between `EndFrame` and the next `BeginFrame`).
  virtual std::optional<Image> ReadPixels() = 0;
  /// Writes the last finished frame as a PNG file; nothing on success.
  virtual std::optional<RenderError> SaveScreenshotPng(const std::string& path) = 0;

  virtual RenderStats stats() const = 0;

 protected:
  /// Called when the clip changes: nothing means unclipped; an empty rect means nothing is drawn.
  virtual void ApplyClip(const std::optional<RectF>& clip) = 0;
  /// Drops the clip stack (each frame starts unclipped).
  void ResetClip();

 private:
  std::vector<RectF> clipStack_;
  std::vector<Vertex> batchVertices_;  // DrawQuads' default, reused between frames
  std::vector<int> batchIndices_;
};

/// Appends the four vertices and six indices of `quad` (corners clockwise from the top-left).
void AppendBatchQuad(const BatchQuad& quad, std::vector<Vertex>& vertices, std::vector<int>& indices);

}  // namespace tl
