#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tl {

/// What an asset's bytes are. The numeric values are stored in bundles: never renumber.
enum class AssetType : std::uint8_t {
  Sprite = 1,    ///< PNG, with a SpriteInfo (pixels per unit, pivot, border) as the entry's meta
  Texture = 2,   ///< PNG
  Material = 3,  ///< JSON read by MaterialInfo::Parse
  Audio = 4,     ///< WAV
  Text = 5,      ///< UTF-8 text
  Json = 6,      ///< a JSON document
  Prefab = 7,    ///< a prefab document (JSON)
  Gltf = 8,      ///< binary glTF (.glb)
};

/// The lower-case name used in catalogues and manifests: "sprite", "texture", "material", "audio",
/// "text", "json", "prefab", "gltf".
std::string_view AssetTypeName(AssetType type);

/// The type of that name, or nothing for an unknown name.
std::optional<AssetType> ParseAssetType(std::string_view name);

/// The type stored as `code` in a bundle, or nothing for an unknown code.
std::optional<AssetType> AssetTypeFromCode(std::uint8_t code);

}  // namespace tl
