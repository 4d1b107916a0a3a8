/*
 * Joins the skinned meshes under an object into a single renderer with one sub-mesh per material.
 * Merge gathers and filters the renderers, groups their sub-meshes by material and appends in two
 * passes: first each group into a mesh of its own in world space, then the groups into the final
 * mesh. Bones, bind poses and bone names grow in step, and vertex and bone indices are shifted by
 * what was appended before them. The sources are destroyed only once the merged renderer exists,
 * so a failed merge leaves their objects in place.
 */
#include "game/characters/skinned_mesh_merge.hpp"

#include <algorithm>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/mesh/skeleton_binding.hpp"

namespace {

/// Which vertex arrays the merged meshes carry: those any source has.
struct Channels {
  // A source lacking a channel that another one has is filled with defaults, which keeps each
  // array in use as long as the positions.
  bool normals = false;
  bool tangents = false;
  bool uv = false;
  bool boneWeights = false;
};

/// Appends all vertices of `src`, moved by `matrix`, to `dst`, and the triangles of its sub-mesh
/// `subMesh` to `target`; bone indices move up by `boneBase`.
void AppendVertices(tl::Mesh& dst, const tl::Mesh& src, int subMesh, const glm::mat4& matrix, int boneBase,
                    const Channels& channels, tl::SubMesh& target) {
  // Vertices already in `dst` shift the new triangles: with 1200 there, source index 5 becomes
  // 1205.
  const auto base = static_cast<std::uint32_t>(dst.positions.size());
  const glm::mat3 linear(matrix);
  // The inverse transpose keeps normals perpendicular to the surface under uneven scaling, where
  // the plain matrix would tilt them.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
  const std::size_t n = src.positions.size();
  for (std::size_t i = 0; i < n; ++i) {
    dst.positions.push_back(glm::vec3(matrix * glm::vec4(src.positions[i], 1.f)));
    if (channels.normals) {
      const glm::vec3 normal = i < src.normals.size() ? normalMatrix * src.normals[i] : glm::vec3(0.f, 0.f, -1.f);
      const float length = glm::length(normal);
      dst.normals.push_back(length > 0.f ? normal / length : glm::vec3(0.f, 0.f, -1.f));
    }
    if (channels.tangents) {
      glm::vec4 tangent(1.f, 0.f, 0.f, 1.f);
      if (i < src.tangents.size()) {
        // Tangents lie along the surface, so they take the plain matrix. The w component, a
        // handedness sign, is carried over unchanged.
        const glm::vec3 t = linear * glm::vec3(src.tangents[i]);
        const float length = glm::length(t);
        tangent = glm::vec4(length > 0.f ? t / length : glm::vec3(1.f, 0.f, 0.f), src.tangents[i].w);
      }
      dst.tangents.push_back(tangent);
    }
    if (channels.uv) dst.uv.push_back(i < src.uv.size() ? src.uv[i] : glm::vec2(0.f));
    if (channels.boneWeights) {
      tl::BoneWeight weight;
      if (i < src.boneWeights.size()) {
        weight = src.boneWeights[i];
        // With a base of 30, a weighted bone 4 becomes 34. Slots without weight get index 0,
        // whatever they held before.
        for (int k = 0; k < 4; ++k) weight.boneIndex[k] = weight.weight[k] > 0.f ? weight.boneIndex[k] + boneBase : 0;
      }
      dst.boneWeights.push_back(weight);
    }
  }
  for (std::uint32_t index : src.subMeshes[static_cast<std::size_t>(subMesh)].indices)
    target.indices.push_back(index + base);
}

std::shared_ptr<tl::Mesh> NewMesh(tl::IndexFormat format) {
  auto mesh = std::make_shared<tl::Mesh>();
  mesh->indexFormat = format;
  return mesh;
}

// A bone without a name still yields an entry, an empty one, so the names stay one to one with the
// bones.
std::string BoneName(const tl::Mesh& mesh, std::size_t j, const tl::Ref<tl::Transform>& bone) {
  if (j < mesh.boneNames.size()) return mesh.boneNames[j];
  if (tl::Transform* t = bone.Get()) return t->gameObject()->name();
  return {};
}

}  // namespace

// The merge relies on these checks: it reads the mesh without a null test and takes material i for
// sub-mesh i, so the counts must be equal and no material may be null.
bool SkinnedMeshMerge::IsValid(const tl::SkinnedMeshRenderer& renderer) {
  if (!renderer.enabled()) return false;
  const tl::Mesh* mesh = renderer.sharedMesh.get();
  if (!mesh) return false;
  const auto& materials = renderer.sharedMaterials;
  if (materials.empty() || static_cast<int>(materials.size()) != mesh->subMeshCount()) return false;
  if (std::any_of(materials.begin(), materials.end(), [](const auto& m) { return m == nullptr; })) return false;
  // Every bone needs its bind pose, or the merged bind poses would not match the bones one to one.
  return mesh->bindposes.size() >= renderer.bones.size();
}

// A mesh counts once per sub-mesh, because the merge appends its whole vertex array for each: 1200
// vertices with 2 sub-meshes make 2400. The renderers must have passed IsValid, as the mesh is
// read unchecked.
long long SkinnedMeshMerge::MergedVertexCount(const std::vector<tl::SkinnedMeshRenderer*>& renderers) {
  long long total = 0;
  for (const tl::SkinnedMeshRenderer* r : renderers) {
    total += static_cast<long long>(r->sharedMesh->vertexCount()) * r->sharedMesh->subMeshCount();
  }
  return total;
}

// Errors are returned before the merged object is created or a source destroyed, but the parts may
// already have been rebound to the base skeleton by then.
SkinnedMeshMerge::Result SkinnedMeshMerge::Merge(tl::GameObject& root,
                                                 const std::vector<tl::Ref<tl::SkinnedMeshRenderer>>& partRenderers,
                                                 const std::vector<tl::Ref<tl::GameObject>>& ignored,
                                                 const tl::Transform* baseSkeleton, const Settings& settings) {
  // The copied parts move with the base skeleton, whatever skeleton they were bound to before.
  if (baseSkeleton) {
    for (const auto& part : partRenderers) {
      if (tl::SkinnedMeshRenderer* r = part.Get()) tl::BindToSkeleton(*r, *baseSkeleton);
    }
  }

  std::vector<tl::GameObject*> candidates;
  // The search from the root yields both the kept body meshes and the copied parts.
  // `partRenderers` serves the rebinding above and adds no candidates, so a part outside the root
  // is not merged.
  for (tl::SkinnedMeshRenderer* r : root.GetComponentsInChildren<tl::SkinnedMeshRenderer>(settings.combineInactives)) {
    tl::GameObject* go = r->gameObject();
    if (std::find(candidates.begin(), candidates.end(), go) != candidates.end()) continue;
    const bool skip = std::any_of(ignored.begin(), ignored.end(), [go](const auto& g) { return g.Get() == go; });
    if (!skip) candidates.push_back(go);
  }
  std::vector<tl::SkinnedMeshRenderer*> valid;
  for (tl::GameObject* go : candidates) {
    tl::SkinnedMeshRenderer* r = go->GetComponent<tl::SkinnedMeshRenderer>();
    if (r && IsValid(*r)) valid.push_back(r);
  }
  if (valid.empty()) return {nullptr, kNoValidMeshError};
  // The merged renderer has a single root bone, so the sources must agree on it. A renderer
  // without one also fails the merge if the others have one.
  for (const tl::SkinnedMeshRenderer* r : valid) {
    if (r->rootBone.Get() != valid.front()->rootBone.Get()) return {nullptr, kMergeError};
  }

  // The limit itself still gets 16-bit indices: with a limit of 50000, a total of 50000 stays
  // UInt16 and 50001 changes to UInt32.
  const tl::IndexFormat format =
      MergedVertexCount(valid) > settings.maxVerticesFor16Bits ? tl::IndexFormat::UInt32 : tl::IndexFormat::UInt16;
  Channels channels;
  for (const tl::SkinnedMeshRenderer* r : valid) {
    const tl::Mesh& m = *r->sharedMesh;
    channels.normals |= !m.normals.empty();
    channels.tangents |= !m.tangents.empty();
    channels.uv |= !m.uv.empty();
    channels.boneWeights |= !m.boneWeights.empty();
  }

  // Groups by material identity, in the order the materials were first met.
  std::vector<std::pair<tl::Material*, std::vector<SubMeshToCombine>>> groups;
  for (tl::SkinnedMeshRenderer* r : valid) {
    for (int i = 0; i < r->sharedMesh->subMeshCount(); ++i) {
      tl::Material* material = r->sharedMaterials[static_cast<std::size_t>(i)].get();
      auto group =
          std::find_if(groups.begin(), groups.end(), [material](const auto& g) { return g.first == material; });
      // Inserting can move the vector's storage, so the iterator is taken anew from the call.
      // Sub-meshes with materials A, B, A end as two groups: A with the first and third, B with
      // the second.
      if (group == groups.end()) group = groups.insert(groups.end(), {material, {}});
      group->second.push_back(SubMeshToCombine{r->transform(), r, i});
    }
  }

  std::vector<SubMeshesCombined> combined;
  for (const auto& [material, entries] : groups) {
    SubMeshesCombined record;
    record.subMeshesMerged = NewMesh(format);
    record.subMeshesMerged->subMeshes.emplace_back();
    for (const SubMeshToCombine& entry : entries) {
      const tl::SkinnedMeshRenderer& r = *entry.skinnedMeshRenderer.Get();
      const tl::Mesh& source = *r.sharedMesh;
      const glm::mat4 localToWorld = entry.transform->localToWorldMatrix();
      const glm::mat4 worldToLocal = entry.transform->worldToLocalMatrix();
      // Taken before this entry's bones are added. An entry brings its renderer's full bone list,
      // even when two sub-meshes of one renderer fall into the same group, so bones may repeat.
      const int boneBase = static_cast<int>(record.bonesToMerge.size());
      for (std::size_t j = 0; j < r.bones.size(); ++j) {
        const tl::Transform* bone = r.bones[j].Get();
        const glm::mat4 pose = settings.compatibilityMode || !bone ? source.bindposes[j] : bone->worldToLocalMatrix();
        record.bonesToMerge.push_back(r.bones[j]);
        // The vertices are stored in world space. With the source's own bind pose, the product
        // first takes a vertex back to the source's local space and from there into the bone's
        // space.
        record.bindPosesToMerge.push_back(pose * worldToLocal);
        record.subMeshesMerged->boneNames.push_back(BoneName(source, j, r.bones[j]));
      }
      AppendVertices(*record.subMeshesMerged, source, entry.subMeshIndex, localToWorld, boneBase, channels,
                     record.subMeshesMerged->subMeshes.front());
    }
    record.subMeshesMerged->bindposes = record.bindPosesToMerge;
    const SubMeshToCombine& first = entries.front();
    // The group key is a raw pointer; the owning pointer comes from the first entry and keeps the
    // material alive once the source renderers are gone.
    record.thisMaterial = first.skinnedMeshRenderer->sharedMaterials[static_cast<std::size_t>(first.subMeshIndex)];
    combined.push_back(std::move(record));
  }

  // One sub-mesh per material group, bones and bind poses group by group.
  auto merged = NewMesh(format);
  merged->name = kCombinedMeshName;
  std::vector<tl::Ref<tl::Transform>> bones;
  std::vector<std::shared_ptr<tl::Material>> materials;
  for (const SubMeshesCombined& record : combined) {
    // Bone indices shift a second time here: if the first group brought 60 bones, index 34 of the
    // second group becomes 94.
    const int boneBase = static_cast<int>(bones.size());
    merged->subMeshes.emplace_back();
    AppendVertices(*merged, *record.subMeshesMerged, 0, record.localToWorldMatrix, boneBase, channels,
                   merged->subMeshes.back());
    bones.insert(bones.end(), record.bonesToMerge.begin(), record.bonesToMerge.end());
    merged->bindposes.insert(merged->bindposes.end(), record.bindPosesToMerge.begin(), record.bindPosesToMerge.end());
    merged->boneNames.insert(merged->boneNames.end(), record.subMeshesMerged->boneNames.begin(),
                             record.subMeshesMerged->boneNames.end());
    // Added in the same order as the sub-meshes, so material i belongs to sub-mesh i.
    materials.push_back(record.thisMaterial);
  }
  merged->RecalculateBounds();

  // The root bone most renderers use (only those that have one); the first met wins a tie.
  std::vector<std::pair<tl::Transform*, int>> rootVotes;
  for (const tl::SkinnedMeshRenderer* r : valid) {
    tl::Transform* rootBone = r->rootBone.Get();
    if (!rootBone) continue;
    auto vote =
        std::find_if(rootVotes.begin(), rootVotes.end(), [rootBone](const auto& v) { return v.first == rootBone; });
    if (vote == rootVotes.end()) {
      rootVotes.emplace_back(rootBone, 1);
    } else {
      ++vote->second;
    }
  }
  // Stays null when none of the renderers has a root bone.
  tl::Transform* rootBone = nullptr;
  int best = 0;
  for (const auto& [bone, votes] : rootVotes) {
    if (votes > best) {
      rootBone = bone;
      best = votes;
    }
  }

  tl::GameObject* holder = tl::CreateGameObject(kCombinedObjectName);
  holder->SetLayer(kCombinedLayer);
  holder->transform()->SetParent(root.transform(), true);
  auto* renderer = holder->AddComponent<tl::SkinnedMeshRenderer>();
  renderer->sharedMesh = merged;
  renderer->bones = std::move(bones);
  renderer->rootBone = rootBone;
  renderer->sharedMaterials = std::move(materials);
  renderer->localBounds = merged->bounds;
  renderer->castShadows = false;
  renderer->receiveShadows = false;

  // Has to come last: the merged renderer now has its own mesh, bone list and materials, and
  // nothing after this reads the sources.
  for (tl::SkinnedMeshRenderer* r : valid) {
    // A renderer on the character's own object goes alone: the object holds the merged result.
    if (r->gameObject() == &root) {
      tl::Destroy(r);
    } else {
      tl::Destroy(r->gameObject());
    }
  }
  return {renderer, {}};
}
