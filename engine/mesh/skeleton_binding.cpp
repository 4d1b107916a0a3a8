/*
 * Matches joint names to the transforms of a skeleton and points a skinned renderer at them.
 * Rebinding looks up the mesh's bones, then the root bone, and assigns to the renderer only once
 * both lookups have succeeded.
 */
#include "engine/mesh/skeleton_binding.hpp"

#include <functional>
#include <unordered_map>

#include "engine/core/game_object.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"

namespace tl {

BoneLookup FindBonesByName(std::span<const std::string> jointNames, const Transform& skeletonRoot,
                           std::string_view partName) {
  // Built anew for each call, so renamed or moved joints are seen; one walk of the tree then
  // serves every name.
  std::unordered_map<std::string, Transform*> byName;
  std::function<void(Transform*)> visit = [&](Transform* t) {
    byName.try_emplace(t->gameObject()->name(), t);  // the first of a name, depth first, wins
    for (Transform* c : t->children()) visit(c);
  };
  visit(const_cast<Transform*>(&skeletonRoot));
  BoneLookup out;
  out.bones.reserve(jointNames.size());
  for (const std::string& name : jointNames) {
    auto it = byName.find(name);
    if (it == byName.end()) {
      // Bones found before the missing one are dropped, so a failed lookup carries no partial
      // list.
      out.bones.clear();
      out.error = "part \"" + std::string(partName) + "\" does not fit the skeleton \"" +
                  skeletonRoot.gameObject()->name() + "\": joint \"" + name + "\" is missing";
      return out;
    }
    out.bones.emplace_back(it->second);
  }
  return out;
}

std::optional<std::string> BindToSkeleton(SkinnedMeshRenderer& renderer, const Transform& skeletonRoot) {
  const std::string& part = renderer.gameObject()->name();
  const std::shared_ptr<Mesh>& mesh = renderer.sharedMesh;
  if (!mesh) return "part \"" + part + "\" has no mesh to bind";
  // Names and bind poses pair by index, so their counts must agree. A mesh with neither passes if
  // it has no bone weights, and ends with an empty bone list.
  if (mesh->boneNames.size() != mesh->bindposes.size() || (mesh->boneNames.empty() && !mesh->boneWeights.empty())) {
    return "part \"" + part + "\" has no joint names for its " + std::to_string(mesh->bindposes.size()) +
           " bind poses";
  }
  BoneLookup lookup = FindBonesByName(mesh->boneNames, skeletonRoot, part);
  if (!lookup.ok()) return lookup.error;
  Ref<Transform> root;
  // A root bone already set must also exist by name in the new skeleton, or the bind fails even
  // though every bone was found.
  if (Transform* old = renderer.rootBone.Get()) {
    const std::string rootName = old->gameObject()->name();
    BoneLookup rootLookup = FindBonesByName(std::span<const std::string>(&rootName, 1), skeletonRoot, part);
    if (!rootLookup.ok()) return rootLookup.error;
    root = rootLookup.bones.front();
  } else if (!lookup.bones.empty()) {
    root = lookup.bones.front();
  }
  renderer.bones = std::move(lookup.bones);
  renderer.rootBone = root;
  return std::nullopt;
}

}  // namespace tl
