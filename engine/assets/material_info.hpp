#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tl {

/// A material asset: JSON such as {"baseColor":[1,0.8,0.6,1],"texture":"chars/skin_01"}. The base colour
/// is linear RGBA, each 0 to 1 (alpha may be left out: 1); the texture key, when given, names a texture
/// or sprite asset. Other fields are refused, so a misspelt field does not pass unnoticed.
struct MaterialInfo {
  std::array<float, 4> baseColor{1.0f, 1.0f, 1.0f, 1.0f};
  std::string texture;  ///< asset key, or empty for an untextured material

  /// Compact JSON with the keys in a fixed order.
  std::string ToJson() const;

  /// The material in `text`, or nothing with `error` set when it is not JSON of the form above, a
  /// colour channel is outside 0 to 1, or the texture key is not a valid asset key.
  static std::optional<MaterialInfo> Parse(std::string_view text, std::string& error);
};

}  // namespace tl
