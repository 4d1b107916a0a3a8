#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game/common/char_details.hpp"

namespace tl::chartool {

/// The characters to picture, in order, or why the list cannot be read.
struct PortraitList {
  std::vector<CharDetails> records;
  std::string error;  ///< empty when the list was read
  bool ok() const { return error.empty(); }
};

/// Reads a list of `CharDetails` records: a JSON array of them, or the server's rules document, whose
/// character catalogue holds them with their looks and mesh flags in groups of their own. Every
/// record must be an object of the record's fields; the first one that is not fails the list.
PortraitList ReadPortraitList(std::string_view json);

/// The file a record's portrait is written to: its `pic_url` when that is a plain PNG file name (so
/// the server's picture address finds it), else "Sprite_<n>.png" for the record at `index` (n from 1).
std::string PortraitFileName(const CharDetails& record, std::size_t index);

}  // namespace tl::chartool
