#pragma once

#include "tools/chargen/gltf_writer.hpp"

#include <string>
#include <vector>

namespace tl::chargen {

/// The board indices the content offers; 25 is the board of a fresh character record.
const std::vector<int>& BoardIndices();

/// "SurfBoard_" + the index with at least two digits.
std::string BoardKey(int index);

/// A surfboard as one rigid mesh on the root node: the length along X (nose at +X), the deck facing
/// +Y, the width along Z, its centre at the origin, so a holder's placement is the board's.
GltfScene MakeBoard(int index);

}  // namespace tl::chargen
