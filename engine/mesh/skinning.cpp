/*
 * Deforms a mesh on the CPU in two steps: one matrix per bind pose, then a weighted mix of those
 * matrices for each vertex, applied to its position and normal. The caller's fallback matrix
 * stands in at both steps wherever no bone applies.
 */
#include "engine/mesh/skinning.hpp"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace tl {

std::vector<glm::mat4> ComputeSkinMatrices(std::span<const Ref<Transform>> bones,
                                           std::span<const glm::mat4> bindposes, const glm::mat4& fallback) {
  std::vector<glm::mat4> out(bindposes.size(), fallback);
  for (std::size_t i = 0; i < bindposes.size() && i < bones.size(); ++i) {
    // Applied right to left: the bind pose takes the vertex into the bone's space, and the bone's
    // present matrix puts it in the world.
    if (Transform* bone = bones[i].Get()) out[i] = bone->localToWorldMatrix() * bindposes[i];
  }
  return out;
}

void SkinVertices(const Mesh& mesh, std::span<const glm::mat4> skinMatrices, const glm::mat4& fallback,
                  std::vector<glm::vec3>& positions, std::vector<glm::vec3>& normals) {
  const std::size_t n = mesh.positions.size();
  const bool withNormals = mesh.normals.size() == n;
  const bool weighted = mesh.boneWeights.size() == n;
  positions.resize(n);
  normals.resize(withNormals ? n : 0);
  for (std::size_t v = 0; v < n; ++v) {
    glm::mat4 m(0.f);
    float total = 0.f;
    if (weighted) {
      const BoneWeight& w = mesh.boneWeights[v];
      for (int k = 0; k < 4; ++k) {
        if (w.weight[k] <= 0.f) continue;
        const int b = w.boneIndex[k];
        // An index outside the matrices uses the fallback but still adds its weight to the total.
        const bool known = b >= 0 && static_cast<std::size_t>(b) < skinMatrices.size();
        m += (known ? skinMatrices[static_cast<std::size_t>(b)] : fallback) * w.weight[k];
        total += w.weight[k];
      }
    }
    if (total <= 0.f) {
      // Without this, a vertex with no positive weight would keep the zero matrix and collapse to
      // the origin.
      m = fallback;
    } else if (total != 1.f) {
      // Weights 0.5 and 0.3 total 0.8, so they end up counting as 0.625 and 0.375.
      m /= total;  // weights that do not quite sum to 1 must not shrink the vertex
    }
    positions[v] = glm::vec3(m * glm::vec4(mesh.positions[v], 1.f));
    if (withNormals) {
      // The blended matrix may scale; the inverse transpose keeps normals perpendicular. The
      // cofactor matrix is that times the determinant, so only the determinant's sign is needed.
      const glm::mat3 l(m);
      const glm::mat3 cofactor(glm::cross(l[1], l[2]), glm::cross(l[2], l[0]), glm::cross(l[0], l[1]));
      const float det = glm::dot(l[0], cofactor[0]);
      // A zero determinant gives a zero vector here, and the length test below then keeps the
      // mesh's own normal instead of dividing by zero.
      const glm::vec3 nn = det == 0.f ? glm::vec3(0.f) : (det < 0.f ? -1.f : 1.f) * (cofactor * mesh.normals[v]);
      const float len = glm::length(nn);
      normals[v] = len > 0.f ? nn / len : mesh.normals[v];
    }
  }
}

}  // namespace tl
