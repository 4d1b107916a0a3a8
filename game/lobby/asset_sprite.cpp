/*
 * Loads one sprite by key and puts it on a single target. Awake settles the target and asks the
 * gateway, keeping the request's id in waiting_; Show clears the id and hands the sprite over, and
 * OnDestroy withdraws a request that is still open.
 */
#include "game/lobby/asset_sprite.hpp"

#include "engine/render/particle_system.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/ui_image.hpp"

TL_REGISTER_COMPONENT(AssetSprite);

void AssetSprite::Describe(tl::FieldSet<AssetSprite>& f) {
  f.Asset("sprite", &AssetSprite::sprite)
      .Ref("image", &AssetSprite::image)
      .Ref("spriteRenderer", &AssetSprite::spriteRenderer)
      .Ref("particleSystem", &AssetSprite::particleSystem)
      .Ref("rawImage", &AssetSprite::rawImage)
      .Field("whiteWhenLoaded", &AssetSprite::whiteWhenLoaded)
      .Field("sliced", &AssetSprite::sliced);
}

void AssetSprite::Awake() {
  // Each lookup runs only while the targets before it are unset, so a target set in the document
  // is not displaced by a component found on this object.
  if (!image) image = GetComponent<tl::UiImage>();
  if (!image && !spriteRenderer) spriteRenderer = GetComponent<tl::SpriteRenderer>();
  if (!image && !spriteRenderer && !particleSystem) particleSystem = GetComponent<tl::ParticleSystem>();
  if (!image && !spriteRenderer && !particleSystem && !rawImage) rawImage = GetComponent<tl::RawImage>();
  AddressableManager* gateway = AddressableManager::Instance();
  if (sprite.empty() || !gateway) return;
  tl::Ref<AssetSprite> self(this);
  waiting_ = gateway->GetSpriteActionForKey(sprite, [self](const AddressableManager::SpriteHandle& handle) {
    if (self) self->Show(handle);
  });
}

void AssetSprite::Show(const AddressableManager::SpriteHandle& handle) {
  waiting_ = 0;
  // A failed load leaves here, before anything on the target has changed.
  if (handle.Status() != tl::AsyncOperationStatus::Succeeded || !handle.Result()) return;
  tl::UiImage* target = image.Get();
  if (!target) {
    if (tl::SpriteRenderer* world = spriteRenderer.Get()) {
      world->sprite = *handle.Result();
    } else if (tl::ParticleSystem* particles = particleSystem.Get()) {
      particles->sprite = *handle.Result();
    } else if (tl::RawImage* raw = rawImage.Get()) {
      raw->texture = handle.Result()->texture;
      if (whiteWhenLoaded) raw->color = tl::Color{1.f, 1.f, 1.f, raw->color.a};
    }
    return;
  }
  target->sprite = *handle.Result();
  if (sliced) target->type = tl::ImageType::Sliced;
  // The alpha is kept, so an image faded to 0.3 stays at 0.3.
  if (whiteWhenLoaded) target->color = tl::Color{1.f, 1.f, 1.f, target->color.a};
}

void AssetSprite::OnDestroy() {
  // Zero means that there is no request to withdraw.
  if (waiting_ == 0) return;
  if (AddressableManager* gateway = AddressableManager::Instance()) gateway->RemoveSpriteActionForKey(sprite, waiting_);
}
