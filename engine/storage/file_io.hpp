#pragma once

#include <string>

namespace tl {

/// Why a file operation failed.
enum class FileError { None = 0, NotFound, AccessDenied, NoSpace, IoError };

/// The outcome of a file operation: FileError::None and an empty message on success.
struct FileStatus {
  FileError error = FileError::None;
  std::string message;

  bool ok() const { return error == FileError::None; }
};

/// The bytes of a file, or why they could not be read.
struct FileReadResult {
  std::string bytes;
  FileStatus status;

  bool ok() const { return status.ok(); }
};

/// Permissions of a file written by WriteFileAtomic.
enum class FileMode {
  Shared,     ///< 0644: readable by other users of the machine.
  OwnerOnly,  ///< 0600: the player record and anything else holding a session token.
};

/// Replaces the file at `path` with `bytes` so that a crash or a failed write leaves either the old
/// content or the new, never a mix: writes a temporary file in the same folder, syncs it, renames it
/// over the target, then syncs the folder. The folder must exist. On failure the target is untouched and
/// no temporary file remains, except when only the final folder sync fails: then the new content is in
/// place but may not survive a power loss, and the error says so.
FileStatus WriteFileAtomic(const std::string& path, const std::string& bytes, FileMode mode = FileMode::Shared);

/// The whole content of the file at `path`; FileError::NotFound when there is none.
FileReadResult ReadFile(const std::string& path);

}  // namespace tl
