#pragma once
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/ref.hpp"
#include "engine/core/transform.hpp"
#include "engine/mesh/mesh.hpp"

namespace tl {

/// The matrix that takes a mesh vertex to world space for each bone: bone world matrix × bind pose.
/// A bone that is gone, or a bind pose without a bone, gives `fallback` (where the mesh's unskinned
/// vertices go).
std::vector<glm::mat4> ComputeSkinMatrices(std::span<const Ref<Transform>> bones,
                                           std::span<const glm::mat4> bindposes, const glm::mat4& fallback);

/// Linear blend skinning: each position (and normal, when the mesh has normals) is the weighted sum
/// of its bones' skin matrices applied to it; normals are renormalised. A vertex without bone
/// weights, or whose weights sum to 0, is moved by `fallback`. Bone indices outside `skinMatrices`
/// count as `fallback`.
void SkinVertices(const Mesh& mesh, std::span<const glm::mat4> skinMatrices, const glm::mat4& fallback,
                  std::vector<glm::vec3>& positions, std::vector<glm::vec3>& normals);

}  // namespace tl
