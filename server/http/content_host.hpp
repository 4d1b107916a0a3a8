#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tls {

struct ContentFile {
  std::string bytes;
  std::string contentType;
};

/// Serves the files of one folder by relative path. A path that leaves the folder (dot segments,
/// absolute paths, symbolic links pointing outside) is refused like a missing file.
class ContentHost {
 public:
  static constexpr std::uintmax_t kMaxFileBytes = 256ull << 20;

  explicit ContentHost(std::filesystem::path root);
  bool Enabled() const { return !root.empty(); }
  std::optional<ContentFile> Read(const std::string& relativePath) const;

 private:
  std::filesystem::path root;  // canonical; empty when no folder is served
};

}  // namespace tls
