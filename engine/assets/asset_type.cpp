/*
 * Maps asset types to their text names and stored codes, and back, by scanning one small table, so
 * all three lookups agree on which types exist.
 */
#include "engine/assets/asset_type.hpp"

#include <array>
#include <utility>

namespace tl {
namespace {

constexpr std::array<std::pair<AssetType, std::string_view>, 8> kNames{{
    {AssetType::Sprite, "sprite"},
    {AssetType::Texture, "texture"},
    {AssetType::Material, "material"},
    {AssetType::Audio, "audio"},
    {AssetType::Text, "text"},
    {AssetType::Json, "json"},
    {AssetType::Prefab, "prefab"},
    {AssetType::Gltf, "gltf"},
}};

}  // namespace

std::string_view AssetTypeName(AssetType type) {
  for (const auto& [value, name] : kNames) {
    if (value == type) {
      return name;
    }
  }
  return "unknown";
}

std::optional<AssetType> ParseAssetType(std::string_view name) {
  for (const auto& [value, typeName] : kNames) {
    if (typeName == name) {
      return value;
    }
  }
  return std::nullopt;
}

// Matching against the table rather than casting the byte means an unlisted code such as 0 or 9
// gives nothing instead of an invalid enum value.
std::optional<AssetType> AssetTypeFromCode(std::uint8_t code) {
  for (const auto& [value, name] : kNames) {
    if (static_cast<std::uint8_t>(value) == code) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace tl
