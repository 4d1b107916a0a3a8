/*
 * Creates and releases level objects by key, through the installed factory when there is one and
 * otherwise through the scene's AddressableManager. With neither, Instantiate logs an error, hands
 * null to the callback and returns an empty routine.
 */
#include "game/level/level_assets.hpp"

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "game/assets/addressable_manager.hpp"

namespace {
LevelAssets::Factory& Installed() {
  static LevelAssets::Factory factory;
  return factory;
}
}  // namespace

tl::Routine LevelAssets::Instantiate(std::string key, glm::vec3 position, glm::quat rotation, tl::Transform* parent,
                                     Done done) {
  if (Installed()) return Installed()(std::move(key), position, rotation, parent, std::move(done));
  AddressableManager* gateway = AddressableManager::Instance();
  if (!gateway) {
    tl::Log::Error("cannot create ", key, ": the scene has no AddressableManager");
    if (done) done(nullptr);
    return {};
  }
  // The key is moved into the call below, so the callback's warning needs its own copy.
  std::string name = key;
  return gateway->InstantiateAsyncGO(std::move(key), position, rotation, parent, true,
                                     [done = std::move(done), name](bool ok, tl::GameObject* made) {
                                       if (!ok) tl::Log::Warn("level object ", name, " could not be created");
                                       if (done) done(ok ? made : nullptr);
                                     });
}

void LevelAssets::Release(tl::GameObject* object) {
  if (!object) return;
  // The route depends on what is installed now, not on what made the object: with a factory set,
  // even a gateway object is destroyed directly.
  if (!Installed()) {
    if (AddressableManager* gateway = AddressableManager::Instance()) {
      gateway->ReleaseInstance(object);
      return;
    }
  }
  tl::Destroy(object);
}

void LevelAssets::InstallFactory(Factory factory) { Installed() = std::move(factory); }
