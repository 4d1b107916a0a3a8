#pragma once

#include "tools/chargen/skeleton.hpp"

#include <string>
#include <vector>

namespace tl::chargen {

/// A material the builder loads by key: a base colour and, optionally, the key of a texture that
/// the colour multiplies.
struct MaterialAsset {
  std::string key;
  std::string description;
  float color[4];
  std::string texture;  // empty: no texture
};

/// A small RGBA texture.
struct TextureAsset {
  std::string key;
  std::string description;
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

/// The skin materials G_Skin_Mat_01.. and the claw materials G_Claws_Mat_01.. of one gender, with
/// the claw materials' textures.
std::vector<MaterialAsset> MakeMaterials(Gender gender);
std::vector<TextureAsset> MakeTextures(Gender gender);

/// The JSON text of a material (stable key order, so the same material gives the same bytes).
std::string MaterialJson(const MaterialAsset& material);
/// The PNG bytes of a texture.
std::vector<unsigned char> TexturePng(const TextureAsset& texture);

}  // namespace tl::chargen
