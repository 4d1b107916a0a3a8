#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/material_info.hpp"
#include "engine/core/color.hpp"
#include "engine/render/renderer.hpp"

namespace tl {

/// How a mesh's surface looks: a base colour multiplied with an optional base texture, lit by the
/// scene's light. Materials are identities: renderers share them through `std::shared_ptr`, and two
/// materials are "the same" only when they are the same object (see `MaterialRegistry`).
class Material {
 public:
  Material() = default;
  explicit Material(std::string name) : name(std::move(name)) {}

  /// A material from a material asset: its colour and texture key.
  static std::shared_ptr<Material> FromInfo(std::string name, const MaterialInfo& info);

  std::string name;
  /// Linear RGBA, straight alpha; multiplies the texture.
  Color baseColor = Color::White();
  /// The asset key of the base texture or sprite, as the material asset names it; empty for none.
  /// The owner resolves it into `baseTexture` (the mesh layer does not load assets).
  std::string baseTextureKey;
  /// The texture drawn; none draws the flat colour.
  TextureHandle baseTexture;
  /// An encoded image (PNG or JPEG) carried by the model file itself. When `basePixels` is empty
  /// and this is set, the first mesh draw decodes it into `basePixels`.
  std::shared_ptr<const std::vector<std::uint8_t>> embeddedTexture;
  /// The base texture's pixels, which skinned meshes sample as they rasterise on the CPU; without
  /// them a mesh shows the flat colour.
  std::shared_ptr<const Image> basePixels;
  /// A normal map's pixels, for tools that carry them along (texture atlases); meshes are drawn
  /// without normal maps.
  std::shared_ptr<const Image> normalPixels;
};

}  // namespace tl
