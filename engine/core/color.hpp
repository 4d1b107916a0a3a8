/*
 * Defines a small colour value of four floats with constants, byte and hex conversion, and
 * blending.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tl {

/// A linear RGBA colour, each channel 0..1 (straight alpha).
struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static Color FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    // A plain scale with no gamma step: 128 becomes about 0.502.
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
  /// Parses "#RGB", "#RRGGBB" or "#RRGGBBAA" (the '#' is optional).
  static std::optional<Color> FromHex(std::string_view hex);
  std::string ToHex() const;
  Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  // `t` is not clamped, so 1.5 overshoots `y`. Alpha is blended like the other channels.
  static Color Lerp(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  // Exact float comparison: 0.5 sent through ToHex and FromHex returns as 0.502 and is unequal.
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace tl
