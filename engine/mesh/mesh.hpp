#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace tl {

/// Up to four bones that move one vertex: indices into the renderer's bone list (and the mesh's
/// bind poses) with their weights. Unused slots have weight 0; the weights of a vertex sum to 1.
struct BoneWeight {
  std::array<int, 4> boneIndex{0, 0, 0, 0};
  std::array<float, 4> weight{0.f, 0.f, 0.f, 0.f};
  friend bool operator==(const BoneWeight&, const BoneWeight&) = default;
};

/// The width of the indices a mesh is stored with. Indices are always held as 32-bit values; with
/// `UInt16` none may exceed 65535.
enum class IndexFormat { UInt16, UInt32 };

/// An axis-aligned box in the units of the space it is given in.
struct Bounds3D {
  glm::vec3 min{0.f}, max{0.f};
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 size() const { return max - min; }
  /// Grows the box to contain `p`.
  void Encapsulate(const glm::vec3& p);
  friend bool operator==(const Bounds3D&, const Bounds3D&) = default;
};

/// One part of a mesh drawn with one material: triangles, three indices each, into the mesh's
/// vertex arrays.
struct SubMesh {
  std::vector<std::uint32_t> indices;
};

/// A triangle mesh in the engine's space (x right, y up, z away from the camera). Front faces wind
/// counter-clockwise as seen from their front with x to the right and y up. The per-vertex arrays hold `vertexCount()` entries
/// each, except that normals, tangents, uv and boneWeights may be empty when the mesh has none.
/// A skinned mesh carries one bind pose per bone: the inverse of the bone's world matrix when the
/// mesh was bound (mesh space → bone space), and the joint names those bones had in the source file.
/// Meshes are shared by renderers through `std::shared_ptr<Mesh>`; changing one changes every user.
class Mesh {
 public:
  std::string name;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;    // unit length
  std::vector<glm::vec4> tangents;   // xyz unit tangent, w ±1 the bitangent's sign
  std::vector<glm::vec2> uv;         // texture coordinates, (0, 0) at the top-left of the texture
  std::vector<BoneWeight> boneWeights;
  std::vector<glm::mat4> bindposes;
  /// The joint name of each bind pose, in the same order; may be empty for meshes made in code.
  std::vector<std::string> boneNames;
  std::vector<SubMesh> subMeshes;
  IndexFormat indexFormat = IndexFormat::UInt16;
  /// The box of the positions, as last set by `RecalculateBounds`.
  Bounds3D bounds;

  int vertexCount() const { return static_cast<int>(positions.size()); }
  int subMeshCount() const { return static_cast<int>(subMeshes.size()); }

  /// Sets `bounds` to the box of the positions (an empty box at the origin without vertices).
  void RecalculateBounds();

  /// Nothing when the arrays fit together; otherwise what is wrong: an array of the wrong length, a
  /// sub-mesh whose index count is not a multiple of 3, an index out of range or too wide for the
  /// index format, a bone index outside the bind poses, or bone names not matching the bind poses.
  std::optional<std::string> Validate() const;
};

}  // namespace tl
