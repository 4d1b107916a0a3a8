#pragma once

#include <map>
#include <set>
#include <string>

namespace tl::bake {

/// What the last bake made of one asset.
struct CachedAsset {
  std::string input;   ///< SHA-256 of the tool version, the asset's settings and its source bytes
  std::string bundle;  ///< the bundle it went into
  std::string data;    ///< SHA-256 of the baked data
  std::string meta;    ///< SHA-256 of the baked meta
};

/// The baker's memory between runs, kept as JSON beside the bundles: the tool version, each asset's
/// input hash, and the bundles it wrote. An asset whose input hash is unchanged is taken from its
/// bundle of the last run (if that still holds the same bytes) instead of being rendered again.
struct BakeCache {
  std::string tool;
  std::map<std::string, CachedAsset> assets;
  std::set<std::string> bundles;

  /// The cache in `text`; an empty cache when the text is missing, malformed or of another tool
  /// version, which only costs a full re-bake.
  static BakeCache Parse(const std::string& text, const std::string& toolVersion);

  /// Indented JSON, keys sorted.
  std::string ToJson() const;
};

}  // namespace tl::bake
