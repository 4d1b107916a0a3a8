/*
 * Parses three, six or eight hex digits into a colour and writes a colour back as eight, giving an
 * empty result for other lengths or bad digits.
 */
#include "engine/core/color.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tl {

std::optional<Color> Color::FromHex(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Alpha starts at 255, so the forms without it come out opaque.
  std::uint8_t bytes[4] = {0, 0, 0, 255};
  if (hex.size() == 3) {
    for (int i = 0; i < 3; ++i) {
      int v = nibble(hex[i]);
      if (v < 0) return std::nullopt;
      // Multiplying by 17 repeats the digit: 8 becomes 136, which is 0x88, and F becomes 255.
      bytes[i] = static_cast<std::uint8_t>(v * 17);
    }
  } else if (hex.size() == 6 || hex.size() == 8) {
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
      int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
  } else {
    return std::nullopt;
  }
  return FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

std::string Color::ToHex() const {
  // Out-of-range channels are clamped, and rounding takes 0.5 to 128, written as 80.
  auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  char buf[10];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
  return buf;
}

}  // namespace tl
