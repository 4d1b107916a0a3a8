#pragma once

#include <string>
#include <string_view>

namespace tl::bake {

/// Checks binary glTF files before they are baked.
class GltfChecker {
 public:
  /// True when `glb` loads with tinygltf, is self-contained (no buffer or image outside the file),
  /// its images are PNG or JPEG, and it has at least one mesh; otherwise false with `error` set.
  static bool Check(std::string_view glb, std::string& error);
};

}  // namespace tl::bake
