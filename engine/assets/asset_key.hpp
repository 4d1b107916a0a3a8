#pragma once

#include <cstddef>
#include <string_view>

namespace tl {

/// Longest asset key accepted, in bytes.
constexpr std::size_t kMaxAssetKeyLength = 200;
/// Longest bundle name accepted, in bytes.
constexpr std::size_t kMaxBundleNameLength = 64;

/// True when `key` may name an asset: 1 to kMaxAssetKeyLength characters from letters, digits, '_',
/// '-', '.' and '/'; '/' only between non-empty segments (no leading or trailing '/', no "//"); no
/// segment "." and no ".." anywhere. Keys become parts of cache paths and some carry server strings,
/// so every key from outside passes this check before it is used.
bool IsValidAssetKey(std::string_view key);

/// True when `name` may name a bundle (and so its file): 1 to kMaxBundleNameLength characters from
/// letters, digits, '_', '-' and '.', not starting with '.' and without "..".
bool IsValidBundleName(std::string_view name);

}  // namespace tl
