#pragma once
#include <ostream>
#include <string>

namespace tl::chartool {

/// What one CombineAndAtlas run reads and writes.
struct CombineOptions {
  std::string listPath;      ///< the records: a JSON array of them, or the server's rules document
  int index = 0;             ///< the record to build, from 0
  std::string outDir;        ///< everything is written inside this folder (made when missing)
  std::string contentDir;    ///< the baked content
  std::string resourcesDir;  ///< holds the portrait rig
  int size = 512;            ///< px, width and height of the two pictures
  int maxAtlasSize = 2048;   ///< px
  /// The combiner's three removal settings; all off keeps the old renderers beside the new one.
  bool destroyOldObjects = true, destroyOldRenderers = true, disableOldRenderers = true;
};

/// What a run did.
struct CombineReport {
  bool ok = false;
  std::string before, after, atlas;  ///< the files written: the two pictures and the atlas
  int renderersBefore = 0;           ///< drawn skinned meshes of the character before the merge
  int renderersAfter = 0;            ///< and after it
  int atlasWidth = 0, atlasHeight = 0;
  double meanDifference = 0;         ///< mean absolute difference of the two pictures, 0..255 per channel
  double differingShare = 0;         ///< share of pixels where a channel differs by more than 32
};

/// Builds the record in the portrait rig, pictures it (before/), adds a `CombineAndAtlas` to the
/// character, pictures it again (after/), writes the atlas (atlas.png) and compares the pictures.
/// Progress and the figures go to `progress`, failures to `errors`.
CombineReport RunCombineAndAtlas(const CombineOptions& options, std::ostream& progress, std::ostream& errors);

}  // namespace tl::chartool
