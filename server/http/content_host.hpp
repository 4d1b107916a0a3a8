#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tls {

/// An open file of the content folder, to be streamed from its descriptor. The descriptor is
/// closed with the object unless Release hands it on.
class ContentFile {
 public:
  ContentFile(int fd, std::uint64_t size, std::string contentType);
  ~ContentFile();
  ContentFile(ContentFile&& other) noexcept;
  ContentFile& operator=(ContentFile&&) = delete;
  ContentFile(const ContentFile&) = delete;

  int Fd() const { return fd; }
  std::uint64_t Size() const { return size; }
  const std::string& ContentType() const { return contentType; }
  /// Gives up ownership of the descriptor (the HTTP response closes it when sent).
  int Release();

 private:
  int fd;
  std::uint64_t size;
  std::string contentType;
};

/// Serves the files of one folder by relative path. A path that leaves the folder (dot segments,
/// absolute paths, symbolic links pointing outside) is refused like a missing file.
class ContentHost {
 public:
  static constexpr std::uintmax_t kMaxFileBytes = 256ull << 20;

  explicit ContentHost(std::filesystem::path root);
  bool Enabled() const { return !root.empty(); }
  /// Opens the file for reading; nothing when it is missing, outside the folder or too large.
  std::optional<ContentFile> Open(const std::string& relativePath) const;

 private:
  std::filesystem::path root;  // canonical; empty when no folder is served
};

}  // namespace tls
