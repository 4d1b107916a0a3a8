/*
 * Maps resource paths to files in one folder and reads them whole, with overrides taking
 * precedence.
 */
#include "engine/storage/resources.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tl {

std::optional<std::string> Resources::PathOf(const std::string& resourcePath) const {
  // Any ".." is refused, even inside a name such as "a..b".
  if (resourcePath.empty() || resourcePath.front() == '/' || resourcePath.find("..") != std::string::npos ||
      resourcePath.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  std::error_code ec;
  for (const std::string& candidate : {folder_ + "/" + resourcePath + ".json", folder_ + "/" + resourcePath}) {
    // The error code overload does not throw, and a directory called "scenes/lobby" is passed
    // over.
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> Resources::Load(const std::string& resourcePath) const {
  // Overrides come before the path checks, so they also serve resources that have no file.
  if (auto it = overrides_.find(resourcePath); it != overrides_.end()) return it->second;
  auto path = PathOf(resourcePath);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tl
