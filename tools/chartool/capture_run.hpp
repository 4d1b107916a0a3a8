#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tl::chartool {

/// What one CaptureProfileImage run reads and writes.
struct CaptureOptions {
  std::string listPath;       ///< the records: a JSON array of them, or the server's rules document
  std::string outDir;         ///< every portrait is written inside this folder (made when missing)
  std::string contentDir;     ///< the baked content: catalog.json and the character bundles
  std::string resourcesDir;   ///< holds scenes/profile_capture.json, the rig
  int size = 1028;            ///< px, width and height of a portrait
  std::optional<int> startIndex;  ///< the first record to picture (from 0); empty: the first
};

/// What a run did. `ok` is false when the run could not start or any record got no portrait.
struct CaptureReport {
  bool ok = false;
  std::vector<std::string> written;  ///< the PNG files, in list order
  int failed = 0;                    ///< records that got no portrait
};

/// Loads the rig scene on an offscreen renderer over the baked content, captures every record of
/// the list from the start index on, and reports each portrait on `progress` ("[2/6] Lani: <file>")
/// and each failure on `errors`.
CaptureReport RunCaptureProfileImage(const CaptureOptions& options, std::ostream& progress, std::ostream& errors);

}  // namespace tl::chartool
