#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/transform.hpp"

namespace tl {

class SkinnedMeshRenderer;

/// The bones of a skeleton found by joint name, or why they could not be.
struct BoneLookup {
  std::vector<Ref<Transform>> bones;  // one per name, in the order asked
  std::string error;                  // empty on success
  bool ok() const { return error.empty(); }
};

/// Finds each joint name under `skeletonRoot` (itself included). The first missing name fails the
/// lookup with "part \"<part>\" does not fit the skeleton \"<root name>\": joint \"<name>\" is
/// missing".
BoneLookup FindBonesByName(std::span<const std::string> jointNames, const Transform& skeletonRoot,
                           std::string_view partName);

/// Rebinds a renderer to another skeleton of the same joint names (a part onto the base body):
/// its bones become the transforms under `skeletonRoot` named like the mesh's bone names, in the
/// mesh's bind-pose order, and its root bone the one named like its current root bone (else the
/// first bone). The renderer is left unchanged and the reason returned when it has no mesh, its
/// mesh has no bone names for its bind poses, or a joint is missing (see `FindBonesByName`; the part
/// is named by the renderer's object).
std::optional<std::string> BindToSkeleton(SkinnedMeshRenderer& renderer, const Transform& skeletonRoot);

}  // namespace tl
