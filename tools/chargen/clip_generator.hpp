#pragma once

#include "tools/chargen/gltf_writer.hpp"
#include "tools/chargen/skeleton.hpp"

#include <string>
#include <vector>

namespace tl::chargen {

/// The clips of one gender's base body: "Idle", "Landing_01".."Landing_03" ("Landing_02" finds the
/// board already planted, "Landing_01" raises "BoardPlaced" when it puts the board down),
/// "Profile_01".."Profile_04", "Result_01".."Result_12" (1-4 disappointed, 5-8 pleased, 9-12
/// thrilled), "Selected", the run's "Surf", "Grab", "Jump", "Fall", "Run", "Skid", and its stunts
/// "Stunt_01".."Stunt_08", numbered by the run animator's "Stunt" value (only "Stunt_07", the tube
/// ride's crouch, loops). Every body clip animates the rotation of every joint and the translation
/// of the hips; the face's clips only scale the eyes and the mouth.
std::vector<Clip> MakeClips(const Skeleton& skeleton);

/// The name of variant `id` of a kind ("Landing", 2) -> "Landing_02".
std::string ClipName(const std::string& kind, int id);

}  // namespace tl::chargen
