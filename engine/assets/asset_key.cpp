/*
 * Checks the spelling of asset keys and bundle names against an ASCII character set and a few
 * structural rules; it looks up no file or catalogue entry, so a name that passes may still not
 * exist.
 */
#include "engine/assets/asset_key.hpp"

namespace tl {
namespace {

bool IsPlainCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

}  // namespace

bool IsValidAssetKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxAssetKeyLength || key.find("..") != std::string_view::npos) {
    return false;
  }
  std::size_t segmentStart = 0;
  // The loop runs one step past the last character so the end closes the last segment as a '/'
  // would: "a/" gives an empty segment at i = 2 and is refused.
  for (std::size_t i = 0; i <= key.size(); ++i) {
    if (i == key.size() || key[i] == '/') {
      const std::string_view segment = key.substr(segmentStart, i - segmentStart);
      if (segment.empty() || segment == ".") {
        return false;
      }
      segmentStart = i + 1;
    } else if (!IsPlainCharacter(key[i])) {
      return false;
    }
  }
  return true;
}

bool IsValidBundleName(std::string_view name) {
  if (name.empty() || name.size() > kMaxBundleNameLength || name.front() == '.' ||
      name.find("..") != std::string_view::npos) {
    return false;
  }
  for (char c : name) {
    if (!IsPlainCharacter(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace tl
