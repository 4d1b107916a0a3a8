#pragma once
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/storage/resources.hpp"
#include "tools/chartool/portrait_list.hpp"

class CaptureProfileImage;

namespace tl::chartool {

/// The records of a list file (a JSON array of them, or the server's rules document); nothing,
/// with the reason on `errors`, when it cannot be read.
std::optional<PortraitList> ReadRecords(const std::string& listPath, std::ostream& errors);

/// Makes `folder` when missing; false, with the reason on `errors`, when it cannot be.
bool MakeFolder(const std::string& folder, std::ostream& errors);

/// The portrait rig (scenes/profile_capture) loaded over the baked content, drawn by an offscreen
/// renderer of `size` px square. `capture()` is null when any of it could not be set up; why was
/// written to `errors`.
class CaptureRig {
 public:
  CaptureRig(const std::string& contentDir, const std::string& resourcesDir, int size, std::ostream& errors);
  ~CaptureRig();
  CaptureRig(const CaptureRig&) = delete;
  CaptureRig& operator=(const CaptureRig&) = delete;

  CaptureProfileImage* capture() const;
  Engine& engine() { return *engine_; }

 private:
  Resources resources_;
  std::unique_ptr<SdlRenderer> renderer_;
  std::unique_ptr<Engine> engine_;
  CaptureProfileImage* capture_ = nullptr;  // owned by the rig scene
};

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
