/*
 * Finds the folder for the game's files and makes sure it exists. Open takes the explicit path or
 * the one the environment gives, makes it absolute and normal, and hands it to CreateFolders. A
 * DataFolder is built only after that succeeds, so holding one means the folder was there when it
 * was opened.
 */
#include "engine/storage/data_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tl {

namespace {

constexpr const char* kAppFolder = "tidelark";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// The folder the game uses when no explicit one is given, or "" when the environment names none.
std::string DefaultFolder() {
  const std::string xdg = Environment("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg + "/" + kAppFolder;  // relative values are ignored
  const std::string home = Environment("HOME");
  if (home.empty()) return "";
  return home + "/.local/share/" + kAppFolder;
}

// Creates one level at a time: "/a/b" tries "/", "/a" and "/a/b". Levels that already exist keep
// their permissions; new ones get 0700.
FileStatus CreateFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const std::filesystem::path& part : folder) {
    partial /= part;
    if (mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    const int code = errno;
    return {code == EACCES || code == EROFS ? FileError::AccessDenied : FileError::IoError,
            "Cannot create the data folder " + partial.string() + ": " + std::strerror(code)};
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so only this check proves
  // that the end result is a folder.
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return {FileError::NotFound, "The data folder " + folder.string() + " is not a folder"};
  return {};
}

}  // namespace

DataFolderResult DataFolder::Open(const std::string& explicitPath) {
  const std::string chosen = explicitPath.empty() ? DefaultFolder() : explicitPath;
  if (chosen.empty())
    return {std::nullopt, {FileError::NotFound, "Neither XDG_DATA_HOME nor HOME names a data folder"}};
  std::error_code error;
  // Normalising is purely textual: "/a/b/../c/" becomes "/a/c/", and the loop below then cuts the
  // last slash. A lone "/" is kept.
  std::filesystem::path folder = std::filesystem::absolute(chosen, error).lexically_normal();
  if (error) return {std::nullopt, {FileError::IoError, "Cannot resolve " + chosen + ": " + error.message()}};
  std::string path = folder.string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  FileStatus status = CreateFolders(path);
  if (!status.ok()) return {std::nullopt, status};
  return {DataFolder(std::move(path)), {}};
}

}  // namespace tl
