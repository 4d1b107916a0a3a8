#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/assets/addressable_manager.hpp"

namespace tl {
class ParticleSystem;
class RawImage;
class SpriteRenderer;
class UiImage;
}

/// Puts the sprite of an asset key on an image (or on a world sprite, such as the lobby's scenery, on
/// the particles of an effect, or as the texture of a raw image, which may tile and scroll it)
/// once it has loaded through the asset gateway. The image keeps its plain colour until then (and for
/// good when the key cannot be loaded), so a screen reads the same without downloaded art. Sprites
/// stay cached in the gateway for other images.
class AssetSprite : public tl::Component {
 public:
  /// The sprite's asset key.
  std::string sprite;
  /// The image that shows it; the one on this object when not set.
  tl::Ref<tl::UiImage> image;
  /// The world sprite that shows it when there is no image; the one on this object when not set.
  tl::Ref<tl::SpriteRenderer> spriteRenderer;
  /// The particle system whose particles show it when there is neither; the one on this object when
  /// not set.
  tl::Ref<tl::ParticleSystem> particleSystem;
  /// The raw image whose texture it becomes when there is none of the above; the one on this object
  /// when not set.
  tl::Ref<tl::RawImage> rawImage;
  /// Turns the image's colour white when the sprite arrives, so the art shows in its own colours.
  bool whiteWhenLoaded = true;
  /// Draws the sprite 9-sliced by its border (documents cannot set the image's own type field).
  bool sliced = false;

  static void Describe(tl::FieldSet<AssetSprite>& f);

  void Awake() override;
  void OnDestroy() override;

 private:
  void Show(const AddressableManager::SpriteHandle& handle);

  AddressableManager::SpriteCallbackId waiting_ = 0;
};
