/*
 * Turns gateway load handles into plain clip callbacks: a successful load stays held until
 * Release, a failed one is reported as null.
 */
#include "game/audio/audio_clip_loader.hpp"

#include "engine/platform/log.hpp"
#include "game/assets/addressable_manager.hpp"

namespace Quillmere::AudioPooling {

void AddressableAudioClipLoader::Load(const tl::AssetReference& reference, Done done) {
  AddressableManager* gateway = AddressableManager::Instance();
  // Here done runs before Load returns.
  if (!gateway || !reference.RuntimeKeyIsValid()) {
    done(nullptr);
    return;
  }
  auto load = gateway->LoadAssetHandler<tl::AudioClip>(reference);
  load.AddCompleted([done = std::move(done)](const tl::AsyncOperationHandle<tl::AssetPtr<tl::AudioClip>>& handle) {
    tl::AudioClipPtr clip = handle.Status() == tl::AsyncOperationStatus::Succeeded ? handle.Result() : nullptr;
    if (!clip) {
      tl::Log::Warn("The sound \"", handle.DebugName(), "\" did not load: ", handle.OperationException());
      // The caller gets null and has nothing to give back, so the handle is released here; the
      // gateway is looked up again because the load may outlast it.
      if (AddressableManager* g = AddressableManager::Instance()) g->Release(handle);
    }
    done(clip);
  });
}

void AddressableAudioClipLoader::Release(const tl::AudioClipPtr& clip) {
  if (AddressableManager* gateway = AddressableManager::Instance()) gateway->Release(clip);
}

}  // namespace Quillmere::AudioPooling
