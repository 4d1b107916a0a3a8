#include "server/http/content_host.hpp"

#include <fstream>
#include <sstream>

namespace tls {
namespace {

std::string ContentType(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".json") return "application/json";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

ContentHost::ContentHost(std::filesystem::path folder) {
  std::error_code ec;
  if (!folder.empty()) {
    root = std::filesystem::canonical(folder, ec);
    if (ec) root.clear();
  }
}

std::optional<ContentFile> ContentHost::Read(const std::string& relativePath) const {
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
  if (rootEnd != root.end() || !std::filesystem::is_regular_file(full, ec)) return std::nullopt;
  if (std::filesystem::file_size(full, ec) > kMaxFileBytes || ec) return std::nullopt;
  std::ifstream in(full, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return ContentFile{bytes.str(), ContentType(full)};
}

}  // namespace tls
