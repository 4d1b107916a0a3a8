#pragma once
#include <glm/mat4x4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/mesh/material.hpp"
#include "engine/mesh/mesh.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"

namespace tl {
class GameObject;
class Transform;
}  // namespace tl

/// One source sub-mesh of a merge.
struct SubMeshToCombine {
  tl::Ref<tl::Transform> transform;
  tl::Ref<tl::SkinnedMeshRenderer> skinnedMeshRenderer;
  int subMeshIndex = 0;
};

/// One material group of a merge, merged into one sub-mesh.
struct SubMeshesCombined {
  glm::mat4 localToWorldMatrix{1.f};
  std::shared_ptr<tl::Mesh> subMeshesMerged;
  std::vector<tl::Ref<tl::Transform>> bonesToMerge;
  std::vector<glm::mat4> bindPosesToMerge;
  std::shared_ptr<tl::Material> thisMaterial;
};

/// Merges every skinned mesh under a character into one skinned mesh with one sub-mesh per
/// material, on a new child "Combined Mesh", and removes the merged sources.
class SkinnedMeshMerge {
 public:
  static constexpr const char* kNoValidMeshError =
      "The merge has been canceled. There may not be enough meshes to be combined. At least 1 valid mesh is "
      "required for the merge process to be possible. Also, there is the possibility that all the meshes "
      "found, are invalid or have been ignored during the merge process.";
  static constexpr const char* kMergeError = "An error occurred while performing this merge";
  static constexpr const char* kCombinedObjectName = "Combined Mesh";
  static constexpr const char* kCombinedMeshName = "Combined Meshes (One Mesh Per Material)";
  static constexpr int kCombinedLayer = 7;

  struct Settings {
    bool combineInactives = false;
    /// Bind poses from the meshes (true) or from the bones' current placement (false).
    bool compatibilityMode = true;
    /// Above this many merged vertices the merged meshes use 32-bit indices.
    int maxVerticesFor16Bits = 50000;
  };

  struct Result {
    tl::SkinnedMeshRenderer* merged = nullptr;  // on success
    std::string error;                          // one of the two messages on failure
    bool ok() const { return merged != nullptr; }
  };

  /// Merges the renderers under `root` (the character's object). The copied part renderers in
  /// `partRenderers` are first bound to `baseSkeleton` by joint name (when one is given); objects
  /// in `ignored` are left out. The sources that took part are destroyed (at the end of the frame).
  static Result Merge(tl::GameObject& root, const std::vector<tl::Ref<tl::SkinnedMeshRenderer>>& partRenderers,
                      const std::vector<tl::Ref<tl::GameObject>>& ignored, const tl::Transform* baseSkeleton,
                      const Settings& settings);

  /// Whether a renderer can take part: enabled, with a mesh, one material per sub-mesh and none
  /// missing, and a bind pose for each of its bones.
  static bool IsValid(const tl::SkinnedMeshRenderer& renderer);

  /// The vertices a merge of these renderers produces: each contributed sub-mesh brings all the
  /// vertices of its mesh.
  static long long MergedVertexCount(const std::vector<tl::SkinnedMeshRenderer*>& renderers);
};
