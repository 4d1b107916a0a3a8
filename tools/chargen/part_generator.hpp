#pragma once

#include "tools/chargen/gltf_writer.hpp"
#include "tools/chargen/skeleton.hpp"

#include <string>
#include <vector>

namespace tl::chargen {

/// One kind of part: the word of its asset key and how many indices the content offers.
struct PartKind {
  std::string word;        // "TopDress", "Hair", ...: keys are G + "_" + word + "_" + index
  int count = 3;           // indices 1..count exist
  std::string description;
};

/// Every part kind, in the order of the build list.
const std::vector<PartKind>& PartKinds();

/// The key of a part or material: G + "_" + word + "_" + the index with at least two digits.
std::string AssetKey(Gender gender, const std::string& word, int index);

/// The part `word` number `index` for the rig of one gender: its own copy of the rig (same joints
/// in the same order, so it binds to the base body by name) and its skinned meshes.
GltfScene MakePart(const Skeleton& skeleton, const std::string& word, int index);

/// Marks in the object names of the claws part that decide which nails a look shows.
inline constexpr const char* kHandNailLeft = "_Hand_Nail_L";
inline constexpr const char* kHandNailRight = "_Hand_Nail_R";
inline constexpr const char* kFootNail = "_Foot_Nail";

}  // namespace tl::chargen
