#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace tl::bake {

/// What a bake reads and writes.
struct BakeOptions {
  std::string contentDir;              ///< holds bundles.json and the sources it names
  /// Generated content (the build's characters): sources written "generated/<path>" are read from
  /// here as "<path>". Empty: the manifest may name no such source.
  std::string generatedDir;
  std::string outDir;                  ///< receives the bundles, catalog.json, catalog.sha256, bake-cache.json
  std::string espeakProgram = "espeak-ng";  ///< renders voice lines
};

/// What a bake did.
struct BakeReport {
  bool ok = false;              ///< false when any asset failed: then nothing was written
  std::size_t assets = 0;
  std::size_t rendered = 0;     ///< assets made from their sources in this run
  std::size_t upToDate = 0;     ///< assets taken unchanged from the last run
  std::size_t filesWritten = 0; ///< files created, replaced or removed in the out folder
};

/// Turns a content folder into bundles and their catalogue. Every source is checked (SVG renders,
/// recipes parse, glTF loads, prefab documents validate against the component registry, every
/// asset key a material or prefab names exists), each problem is reported on `errors` as
/// "<source file>: <message>", and only a bake without problems writes anything. Files whose bytes
/// would not change are left alone, so a second bake of unchanged content writes nothing.
class Baker {
 public:
  /// Changes whenever the baker makes different bytes from the same sources; a new value re-bakes all.
  static constexpr const char* kToolVersion = "tidelark-bake 1";

  /// Progress ("[3/12] ui/button_green.svg → lobby_ui") and the summary go to `progress`.
  static BakeReport Run(const BakeOptions& options, std::ostream& progress, std::ostream& errors);
};

}  // namespace tl::bake
