/*
 * Requests one sprite per child by asset key in Start and assigns each when its request completes,
 * so children can change at different times. A failed request leaves the child's sprite alone.
 */
#include "game/scenery/image_updater.hpp"

#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/assets/addressable_manager.hpp"

TL_REGISTER_COMPONENT(ImageUpdater);

void ImageUpdater::Describe(tl::FieldSet<ImageUpdater>& f) { f.Asset("bg", &ImageUpdater::bg); }

void ImageUpdater::Start() {
  startPos = transform()->position().x;
  length = transform()->childCount();
  AddressableManager* gateway = AddressableManager::Instance();
  for (int i = 0; i < length && i < static_cast<int>(bg.size()); ++i) {
    const std::string& key = bg[static_cast<std::size_t>(i)];
    if (key.empty()) continue;
    // Checked after the empty-key test, so a list without keys gives no warning; returning limits
    // it to one.
    if (!gateway) {
      tl::Log::Warn("ImageUpdater on \"", name(), "\": AddressableManager.Instance is not set; its children keep their sprites");
      return;
    }
    tl::Ref<tl::SpriteRenderer> target(transform()->GetChild(i)->gameObject()->GetComponent<tl::SpriteRenderer>());
    if (!target) continue;
    // The reference is captured and tested again because the child may be gone when the sprite
    // arrives.
    gateway->GetSpriteActionForKey(key, [target](const AddressableManager::SpriteHandle& handle) {
      if (target && handle.Status() == tl::AsyncOperationStatus::Succeeded && handle.Result()) {
        target->sprite = *handle.Result();
      }
    });
  }
}
