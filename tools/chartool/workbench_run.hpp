#pragma once
#include <ostream>
#include <string>

namespace tl::chartool {

/// What one TestCharNAnim run reads.
struct WorkbenchOptions {
  std::string scriptPath;    ///< the commands that drive the workbench (the game's script commands)
  std::string contentDir;    ///< the baked content
  std::string resourcesDir;  ///< holds scenes/char_workbench.json
  int width = 1280, height = 720;  ///< px of the offscreen frame
};

/// Opens the workbench scene on an offscreen renderer over the baked content and runs the script
/// against it frame by frame, as the game runs one. Besides the game's commands the script may
/// check "workbench idle" (nothing loading), "workbench built" (a built character stands) and
/// "workbench holds KEY" / "workbench lacks KEY" (a part or material of that key text is loaded).
/// Returns the exit code: 0 when the script ran to its end, 1 when the workbench could not be
/// opened, 2 when the script failed (its reason on `errors`).
int RunTestCharNAnim(const WorkbenchOptions& options, std::ostream& errors);

}  // namespace tl::chartool
