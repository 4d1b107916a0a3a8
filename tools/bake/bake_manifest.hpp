#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_type.hpp"
#include "engine/assets/sprite_info.hpp"

namespace tl::bake {

/// One asset the manifest asks for.
struct AssetSpec {
  std::string key;
  std::string bundle;
  /// Path relative to the content folder, or "generated/..." for the folder of generated content.
  std::string source;
  AssetType type = AssetType::Text;
  int width = 0;   ///< px, raster size of an SVG source; 0 otherwise (a PNG keeps its own size)
  int height = 0;  ///< px
  SpriteInfo sprite;  ///< pixels per unit, pivot and border of a sprite (its size is width x height)
  /// The manifest's entry as written, so a change to any of its settings re-bakes the asset.
  std::string settings;
};

/// One bundle the manifest asks for.
struct BundleSpec {
  std::vector<std::string> dependencies;  ///< declared besides those found from asset references
};

/// content/bundles.json: every bundle, and in each the assets it holds (see content/README.md).
struct BakeManifest {
  /// Reads a source file named by the manifest (a generator's asset list); nothing when it cannot.
  using SourceReader = std::function<std::optional<std::string>(const std::string& source)>;

  std::map<std::string, BundleSpec> bundles;
  std::vector<AssetSpec> assets;  ///< in manifest order, then the assets of the asset lists

  /// The manifest in `text`; every problem found is appended to `errors` (as "bundles.json: ...")
  /// and nothing is returned when there is any. Entries {"manifest": "<asset list>", "match": [...]}
  /// take their assets from a generator's asset list, read through `readSource`.
  static std::optional<BakeManifest> Parse(std::string_view text, std::vector<std::string>& errors,
                                           const SourceReader& readSource = {});

  /// The key an asset gets when its entry names none: the source path up to the first '.' of its file
  /// name ("ui/button_green.svg" -> "ui/button_green", "audio/click.sound.json" -> "audio/click").
  static std::string DefaultKey(std::string_view source);

  /// Whether `key` fits `pattern`, where '*' stands for any run of characters ("SurfBoard_*").
  static bool KeyMatches(std::string_view pattern, std::string_view key);
};

}  // namespace tl::bake
