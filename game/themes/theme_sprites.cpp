/*
 * Passes a sprite request to the installed loader if there is one, else to the asset gateway. On
 * the gateway's path a failure is logged and done is not called, so callers must not wait for it
 * without a limit.
 */
#include "game/themes/theme_sprites.hpp"

#include "engine/platform/log.hpp"
#include "game/assets/addressable_manager.hpp"

namespace {
ThemeSprites::Loader& Installed() {
  // Created on first use, so it is ready however early a loader is installed.
  static ThemeSprites::Loader loader;
  return loader;
}
}  // namespace

void ThemeSprites::InstallLoader(Loader loader) { Installed() = std::move(loader); }

void ThemeSprites::Load(const std::string& key, Loaded done) {
  if (key.empty()) return;
  if (Installed()) {
    Installed()(key, std::move(done));
    return;
  }
  AddressableManager* gateway = AddressableManager::Instance();
  if (!gateway) {
    tl::Log::Warn("no asset gateway: the theme sprite ", key, " is not shown");
    return;
  }
  gateway->GetSpriteActionForKey(key, [key, done = std::move(done)](const AddressableManager::SpriteHandle& handle) {
    if (handle.Status() != tl::AsyncOperationStatus::Succeeded || !handle.Result()) {
      tl::Log::Warn("the theme sprite ", key, " could not be loaded");
      return;
    }
    done(*handle.Result());
  });
}
