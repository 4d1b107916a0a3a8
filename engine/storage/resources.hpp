#pragma once
#include <map>
#include <optional>
#include <string>

namespace tl {

/// The build's resources loaded by path ("NetworkConfigSO", "scenes/lobby", "GameVfx/Splash"): JSON
/// documents and files shipped with the game in one folder. The app registers it as an engine
/// service; tests point one at a folder of their own.
class Resources {
 public:
  explicit Resources(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }
  /// The file for a resource path: `<folder>/<path>.json` when that exists, else `<folder>/<path>`.
  /// Paths that leave the folder ("..", absolute) find nothing.
  std::optional<std::string> PathOf(const std::string& resourcePath) const;
  /// The file's bytes (or an override's), or nothing.
  std::optional<std::string> Load(const std::string& resourcePath) const;
  /// Serves `content` for `resourcePath` in place of its file (the app's command-line settings).
  void Override(const std::string& resourcePath, std::string content) { overrides_[resourcePath] = std::move(content); }

 private:
  std::string folder_;
  std::map<std::string, std::string> overrides_;
};

}  // namespace tl
