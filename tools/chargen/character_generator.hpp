#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tl::chargen {

/// One written file as the manifest lists it.
struct ManifestEntry {
  std::string key;          // the asset key the baker packs it under
  std::string file;         // relative to the output folder
  std::string type;         // "gltf", "material" or "texture"
  std::string description;  // one line
};

struct GenerateResult {
  bool ok = false;
  std::string error;
  std::vector<ManifestEntry> entries;
};

/// Writes every character asset and "manifest.json" into `outDir` (made when missing). The same
/// call always writes the same bytes.
GenerateResult GenerateCharacters(const std::filesystem::path& outDir);

/// Renders a sheet of the content in `outDir` (as written by GenerateCharacters) to a PNG: both
/// genders bare and dressed, a few clip poses with the board in hand, each stunt standing on a board,
/// and the boards from above.
bool WritePreview(const std::filesystem::path& outDir, const std::filesystem::path& png, std::string* error);

}  // namespace tl::chargen
