#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include <glm/mat4x4.hpp>

namespace tl::test {

/// The generated characters (the `characters` build target writes them before these tests build).
inline std::string CharacterFile(const std::string& name) {
  return std::string(TL_BINARY_DIR) + "/generated/characters/" + name;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The largest absolute difference between two matrices' entries.
inline float MaxDifference(const glm::mat4& a, const glm::mat4& b) {
  float worst = 0.f;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) worst = std::max(worst, std::abs(a[c][r] - b[c][r]));
  }
  return worst;
}

}  // namespace tl::test
