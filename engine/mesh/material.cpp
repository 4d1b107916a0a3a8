/*
 * Copies a material asset's colour and texture key into a new material, leaving its texture handle
 * and pixels unset.
 */
#include "engine/mesh/material.hpp"

namespace tl {

std::shared_ptr<Material> Material::FromInfo(std::string name, const MaterialInfo& info) {
  auto material = std::make_shared<Material>(std::move(name));
  material->baseColor = {info.baseColor[0], info.baseColor[1], info.baseColor[2], info.baseColor[3]};
  material->baseTextureKey = info.texture;
  return material;
}

}  // namespace tl
