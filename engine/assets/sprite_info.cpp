/*
 * Converts sprite info to compact JSON and back. Parse fills a default-constructed info field by
 * field through ReadInt and ReadFloat, which check type and range, so optional fields that are
 * absent keep their defaults. The border is read last, because it is measured against the width
 * and height.
 */
#include "engine/assets/sprite_info.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace tl {
namespace {

// Both limits are inclusive. The value is compared as 64 bits before it is narrowed, so 4294967297
// is refused instead of wrapping to 1.
bool ReadInt(const nlohmann::json& value, int low, int high, int& out) {
  if (!value.is_number_integer()) {
    return false;
  }
  const auto number = value.get<std::int64_t>();
  if (number < low || number > high) {
    return false;
  }
  out = static_cast<int>(number);
  return true;
}

// Takes integers as well as fractions, so 100 and 100.0 both work. Magnitudes above a million are
// refused.
bool ReadFloat(const nlohmann::json& value, float& out) {
  if (!value.is_number()) {
    return false;
  }
  const double number = value.get<double>();
  if (!std::isfinite(number) || std::fabs(number) > 1e6) {
    return false;
  }
  out = static_cast<float>(number);
  return true;
}

}  // namespace

std::string SpriteInfo::ToJson() const {
  nlohmann::ordered_json doc;
  doc["width"] = width;
  doc["height"] = height;
  doc["pixelsPerUnit"] = pixelsPerUnit;
  doc["pivot"] = {pivotX, pivotY};
  if (HasBorder()) {
    // Left, bottom, right, top: Parse reads the same order by position.
    doc["border"] = {borderLeft, borderBottom, borderRight, borderTop};
  }
  return doc.dump();
}

std::optional<SpriteInfo> SpriteInfo::Parse(std::string_view text, std::string& error) {
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "sprite info is not a JSON object";
    return std::nullopt;
  }
  SpriteInfo info;
  // Each `contains` must come before its lookup, because `[]` on a const JSON object requires the
  // key to exist.
  if (!doc.contains("width") || !ReadInt(doc["width"], 1, kMaxSide, info.width) || !doc.contains("height") ||
      !ReadInt(doc["height"], 1, kMaxSide, info.height)) {
    error = "sprite info needs a width and a height of 1 to " + std::to_string(kMaxSide) + " px";
    return std::nullopt;
  }
  // The sign is tested after the conversion to float, so a tiny value such as 1e-60, which rounds
  // to 0, is refused too.
  if (doc.contains("pixelsPerUnit") && (!ReadFloat(doc["pixelsPerUnit"], info.pixelsPerUnit) || info.pixelsPerUnit <= 0)) {
    error = "sprite pixelsPerUnit must be a number above 0";
    return std::nullopt;
  }
  if (doc.contains("pivot")) {
    const auto& pivot = doc["pivot"];
    // The pivot is not held to 0 to 1, so it may lie outside the sprite.
    if (!pivot.is_array() || pivot.size() != 2 || !ReadFloat(pivot[0], info.pivotX) ||
        !ReadFloat(pivot[1], info.pivotY)) {
      error = "sprite pivot must be [x, y]";
      return std::nullopt;
    }
  }
  if (doc.contains("border")) {
    const auto& border = doc["border"];
    if (!border.is_array() || border.size() != 4 || !ReadInt(border[0], 0, kMaxSide, info.borderLeft) ||
        !ReadInt(border[1], 0, kMaxSide, info.borderBottom) || !ReadInt(border[2], 0, kMaxSide, info.borderRight) ||
        !ReadInt(border[3], 0, kMaxSide, info.borderTop)) {
      error = "sprite border must be [left, bottom, right, top] in px";
      return std::nullopt;
    }
    // Opposite borders may meet but not overlap: at width 256, left 200 with right 56 passes and
    // with right 57 fails. The sums stay small, as each side is at most kMaxSide.
    if (info.borderLeft + info.borderRight > info.width || info.borderBottom + info.borderTop > info.height) {
      error = "sprite border is larger than the sprite";
      return std::nullopt;
    }
  }
  return info;
}

}  // namespace tl
