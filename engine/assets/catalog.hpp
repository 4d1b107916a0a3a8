#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_type.hpp"

namespace tl {

/// Where one asset lives and what its bytes hash to.
struct CatalogAsset {
  std::string bundle;      ///< name of the bundle that holds it
  AssetType type = AssetType::Text;
  std::uint64_t size = 0;  ///< bytes of the asset's data inside the bundle
  std::string sha256;      ///< of the asset's data, lower-case hex
};

/// One bundle file.
struct CatalogBundle {
  std::uint64_t size = 0;                 ///< bytes of the bundle file
  std::string sha256;                     ///< of the bundle file, lower-case hex
  std::vector<std::string> dependencies;  ///< bundles whose assets this bundle's assets refer to
};

struct CatalogParseResult;

/// The catalogue of all downloadable assets: which bundle holds each key, and each bundle's size, hash
/// and dependencies. Stored as JSON:
///
///     {"format": 1,
///      "bundles": {"lobby_ui": {"size": 81234, "sha256": "...", "dependencies": []}},
///      "assets": {"ui/button_green": {"bundle": "lobby_ui", "type": "sprite", "size": 5120,
///                                     "sha256": "..."}}}
///
/// A bundle named N is served and cached as the file BundleFileName(N).
class Catalog {
 public:
  static constexpr int kFormatVersion = 1;

  std::map<std::string, CatalogAsset> assets;
  std::map<std::string, CatalogBundle> bundles;

  /// The JSON above, indented, keys sorted: equal catalogues give equal bytes.
  std::string ToJson() const;

  /// The catalogue in `text`. Refuses, with a message naming the offending key: text that is not a
  /// JSON object, another format version, a missing or mistyped field, an invalid asset key or bundle
  /// name, a size that is not a non-negative integer, a hash that is not 64 lower-case hex digits, an
  /// asset in an unlisted bundle, and a dependency on an unlisted bundle or on the bundle itself.
  static CatalogParseResult Parse(std::string_view text);

  /// "<bundle>.tlbundle".
  static std::string BundleFileName(std::string_view bundle);

  /// The asset of `key`, or nullptr.
  const CatalogAsset* FindAsset(std::string_view key) const;

  /// The bundles that loading `key` needs: its own bundle first, then its dependencies, transitively,
  /// each once, in depth-first order. Empty for an unknown key.
  std::vector<std::string> BundlesFor(std::string_view key) const;
};

/// A parsed catalogue, or why the text was refused.
struct CatalogParseResult {
  std::optional<Catalog> catalog;
  std::string error;  ///< empty on success

  bool ok() const { return error.empty(); }
};

}  // namespace tl
