/*
 * Resolves a relative path inside one canonical folder and hands back an open descriptor with its
 * size and type. Open first rejects bad path text, then checks the resolved location, and finally
 * inspects the opened file itself.
 */
#include "server/http/content_host.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace tls {
namespace {

std::string TypeOf(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".json") return "application/json";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

ContentFile::ContentFile(int fd, std::uint64_t size, std::string contentType)
    : fd(fd), size(size), contentType(std::move(contentType)) {}

ContentFile::~ContentFile() {
  if (fd >= 0) ::close(fd);
}

// The source is left with -1, so just one of the two objects closes the descriptor.
ContentFile::ContentFile(ContentFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)), size(other.size), contentType(std::move(other.contentType)) {}

int ContentFile::Release() { return std::exchange(fd, -1); }

ContentHost::ContentHost(std::filesystem::path folder) {
  std::error_code ec;
  if (!folder.empty()) {
    root = std::filesystem::canonical(folder, ec);
    // A folder that cannot be resolved leaves hosting disabled, and Open then refuses every path.
    if (ec) root.clear();
  }
}

std::optional<ContentFile> ContentHost::Open(const std::string& relativePath) const {
  if (root.empty() || relativePath.empty() || relativePath.size() > 512) return std::nullopt;
  if (relativePath.find('\0') != std::string::npos || relativePath.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  const std::filesystem::path rel(relativePath);
  if (rel.is_absolute() || rel.has_root_name()) return std::nullopt;
  for (const auto& part : rel) {
    if (part == ".." || part == ".") return std::nullopt;
  }
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::canonical(root / rel, ec);
  if (ec) return std::nullopt;
  // Resolved links must still lie inside the folder.
  const auto [rootEnd, fullAt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  if (rootEnd != root.end()) return std::nullopt;
  // Owned from here on, so the early return below closes it. O_NOFOLLOW makes the open fail if the
  // last component has become a link since it was resolved.
  ContentFile file(::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW), 0, TypeOf(full));
  struct stat info {};
  // Checks the descriptor rather than the path, so type and size belong to the file that will be
  // sent. Directories are refused; exactly 256 MiB still passes.
  if (file.Fd() < 0 || ::fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
    return std::nullopt;
  }
  return ContentFile(file.Release(), static_cast<std::uint64_t>(info.st_size), TypeOf(full));
}

}  // namespace tls
