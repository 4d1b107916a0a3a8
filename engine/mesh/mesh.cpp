/*
 * Computes a mesh's box and checks that its arrays agree with each other. The box does not follow
 * later edits to the positions, so it has to be recalculated after them. Validation changes
 * nothing and stops at the first mismatch, which it describes in text.
 */
#include "engine/mesh/mesh.hpp"

#include <algorithm>

namespace tl {

void Bounds3D::Encapsulate(const glm::vec3& p) {
  min = glm::min(min, p);
  max = glm::max(max, p);
}

void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    bounds = {};
    return;
  }
  // Starting from the first vertex instead of the zero box keeps the origin out: positions at x 2
  // and 5 give 2 to 5, not 0 to 5.
  bounds = {positions.front(), positions.front()};
  for (const glm::vec3& p : positions) bounds.Encapsulate(p);
}

std::optional<std::string> Mesh::Validate() const {
  const std::size_t n = positions.size();
  auto badLength = [n](const char* what, std::size_t size) -> std::optional<std::string> {
    if (size == 0 || size == n) return std::nullopt;
    return std::string(what) + " has " + std::to_string(size) + " entries for " + std::to_string(n) + " vertices";
  };
  if (auto e = badLength("normals", normals.size())) return e;
  if (auto e = badLength("tangents", tangents.size())) return e;
  if (auto e = badLength("uv", uv.size())) return e;
  if (auto e = badLength("boneWeights", boneWeights.size())) return e;
  if (!boneNames.empty() && boneNames.size() != bindposes.size()) {
    return std::to_string(boneNames.size()) + " bone names for " + std::to_string(bindposes.size()) + " bind poses";
  }
  const std::uint32_t widest = indexFormat == IndexFormat::UInt16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (std::size_t s = 0; s < subMeshes.size(); ++s) {
    const auto& indices = subMeshes[s].indices;
    if (indices.size() % 3 != 0) {
      return "sub-mesh " + std::to_string(s) + " has " + std::to_string(indices.size()) +
             " indices, not a multiple of 3";
    }
    for (std::uint32_t i : indices) {
      // Range is tested before width: with 70000 vertices and 16-bit indices, 65535 passes, 65536
      // is too wide and 70000 is out of range.
      if (i >= n) return "sub-mesh " + std::to_string(s) + " uses vertex " + std::to_string(i) + " of " + std::to_string(n);
      if (i > widest) return "sub-mesh " + std::to_string(s) + " index " + std::to_string(i) + " exceeds 16-bit indices";
    }
  }
  for (std::size_t v = 0; v < boneWeights.size(); ++v) {
    const BoneWeight& w = boneWeights[v];
    for (int k = 0; k < 4; ++k) {
      // A slot with zero weight is skipped whatever its bone index, so a mesh without bind poses
      // passes only when all its weights are 0.
      if (w.weight[k] == 0.f) continue;
      if (w.boneIndex[k] < 0 || static_cast<std::size_t>(w.boneIndex[k]) >= bindposes.size()) {
        return "vertex " + std::to_string(v) + " uses bone " + std::to_string(w.boneIndex[k]) + " of " +
               std::to_string(bindposes.size()) + " bind poses";
      }
    }
  }
  return std::nullopt;
}

}  // namespace tl
