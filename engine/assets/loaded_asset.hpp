#pragma once
// What the asset system hands out for each asset type, and the two ways besides a key string to name
// an asset (a reference and a resource location).
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_type.hpp"
#include "engine/assets/material_info.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/render/sprite.hpp"

namespace tl {

/// A loaded asset, shared by every load of the same key and type; valid until its last load is
/// released (a released sprite or texture keeps its handle, which then draws nothing).
template <class T>
using AssetPtr = std::shared_ptr<const T>;

using SpritePtr = std::shared_ptr<const Sprite>;

/// A texture asset: the renderer's handle and its size.
struct TextureAsset {
  TextureHandle texture;
  glm::ivec2 size{0};  // px
};

/// A text asset (UTF-8).
struct TextAsset {
  std::string text;
};

/// A JSON data asset.
struct JsonAsset {
  nlohmann::json value;
};

/// A prefab asset: the document that tl::Instantiate builds objects from.
struct PrefabAsset {
  nlohmann::json document;
};

/// A glTF asset as its binary (.glb) bytes; parsing the model is the mesh layer's work.
struct GltfAsset {
  std::string bytes;
};

/// The asset type each result type is loaded as.
template <class T>
struct AssetTypeOf;
template <> struct AssetTypeOf<Sprite> { static constexpr AssetType value = AssetType::Sprite; };
template <> struct AssetTypeOf<TextureAsset> { static constexpr AssetType value = AssetType::Texture; };
template <> struct AssetTypeOf<MaterialInfo> { static constexpr AssetType value = AssetType::Material; };
template <> struct AssetTypeOf<AudioClip> { static constexpr AssetType value = AssetType::Audio; };
template <> struct AssetTypeOf<TextAsset> { static constexpr AssetType value = AssetType::Text; };
template <> struct AssetTypeOf<JsonAsset> { static constexpr AssetType value = AssetType::Json; };
template <> struct AssetTypeOf<PrefabAsset> { static constexpr AssetType value = AssetType::Prefab; };
template <> struct AssetTypeOf<GltfAsset> { static constexpr AssetType value = AssetType::Gltf; };

/// A serialized reference to an asset, as prefabs and settings hold it: the key it loads by.
struct AssetReference {
  std::string runtimeKey;
  bool RuntimeKeyIsValid() const { return !runtimeKey.empty(); }
};

/// A key handed over as an opaque object rather than as an asset key the caller names itself.
struct RuntimeKey {
  std::string value;
};

/// Where the catalogue says one asset of one type lives.
struct ResourceLocation {
  std::string PrimaryKey;
  AssetType ResourceType = AssetType::Text;
  std::string bundle;
};

}  // namespace tl
