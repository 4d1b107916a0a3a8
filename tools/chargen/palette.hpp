#pragma once

#include "tools/chargen/mesh_builder.hpp"

#include <string>

namespace tl::chargen {

// Display colours (sRGB 0..1): the game's renderer shows material colours as they are.
inline Material Paint(std::string name, float r, float g, float b, float roughness = 0.8f) {
  return Material{std::move(name), {r, g, b, 1.0f}, roughness};
}

/// The bare body's own skin before a skin material is given to it.
inline Material TemplateSkin(const std::string& g) { return Paint(g + "_Skin_Base", 0.93f, 0.72f, 0.56f); }

}  // namespace tl::chargen
