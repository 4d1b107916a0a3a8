#pragma once
#include <functional>
#include <string>

#include "engine/render/sprite.hpp"

/// How theme listeners get the sprites a theme names by asset key: from the asset gateway's sprite
/// cache, or from a loader a test installs. The callback may run at once or in a later frame, and
/// not at all when the key cannot be loaded.
struct ThemeSprites {
  using Loaded = std::function<void(const tl::Sprite&)>;
  using Loader = std::function<void(const std::string& key, Loaded done)>;

  static void Load(const std::string& key, Loaded done);
  /// Installs a loader (empty: the asset gateway again).
  static void InstallLoader(Loader loader);
};
