#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/storage/file_io.hpp"

namespace tl {

struct DataFolderResult;

/// The folder where the game keeps its files between runs.
class DataFolder {
 public:
  /// Resolves and, when missing, creates the folder (and missing parents) readable by its owner only.
  /// `explicitPath` is the app's --data-dir; when empty the folder is $XDG_DATA_HOME/tidelark if that
  /// variable holds an absolute path, else $HOME/.local/share/tidelark.
  static DataFolderResult Open(const std::string& explicitPath = "");

  /// The absolute folder path without a trailing slash, so file names such as "/mydata.dat" append to it.
  const std::string& persistentDataPath() const { return path; }

 private:
  explicit DataFolder(std::string folderPath) : path(std::move(folderPath)) {}
  std::string path;
};

/// The opened folder, or why it could not be opened.
struct DataFolderResult {
  std::optional<DataFolder> folder;
  FileStatus status;

  bool ok() const { return status.ok(); }
};

}  // namespace tl
