#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tl {

/// How a sprite's PNG maps into the world and stretches: stored as JSON in the meta of its bundle
/// entry, for example {"width":256,"height":96,"pixelsPerUnit":100,"pivot":[0.5,0.5],
/// "border":[24,24,24,24]}.
struct SpriteInfo {
  static constexpr int kMaxSide = 8192;  // px

  int width = 0;                 ///< px, 1 to kMaxSide
  int height = 0;                ///< px, 1 to kMaxSide
  float pixelsPerUnit = 100.0f;  ///< px per world unit, above 0
  float pivotX = 0.5f;           ///< fraction of the width from the left edge
  float pivotY = 0.5f;           ///< fraction of the height from the bottom edge
  /// 9-slice border in px (left, bottom, right, top); all 0 when the sprite does not slice.
  int borderLeft = 0;
  int borderBottom = 0;
  int borderRight = 0;
  int borderTop = 0;

  bool HasBorder() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }

  /// Compact JSON with the keys in a fixed order, so equal infos give equal bytes.
  std::string ToJson() const;

  /// The info in `text`, or nothing with `error` set when it is not JSON of the form above, a side is
  /// out of range, pixelsPerUnit is not above 0, a value is not finite, or the border does not fit
  /// inside the sprite. "pixelsPerUnit", "pivot" and "border" may be left out.
  static std::optional<SpriteInfo> Parse(std::string_view text, std::string& error);
};

}  // namespace tl
