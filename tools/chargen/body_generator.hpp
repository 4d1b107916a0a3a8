#pragma once

#include "tools/chargen/gltf_writer.hpp"
#include "tools/chargen/skeleton.hpp"

#include <string>
#include <vector>

namespace tl::chargen {

/// The thirteen separate meshes of the bare body, in the order the looks switch them on or off:
/// neck, chest, head, face, left arm, right arm, left hand, right hand, left shoulder, right
/// shoulder, tights, legs, foot. Each name starts with the gender letter ("M_Neck"), so no mesh
/// node shares its name with a joint.
std::vector<std::string> BodyMeshNames(Gender gender);

/// The base body of one gender ("M_Base_Charac" or "F_Base_Charac"): the rig with its holders,
/// the thirteen meshes and the clips.
GltfScene MakeBaseBody(const Skeleton& skeleton, std::vector<Clip> clips);

}  // namespace tl::chargen
