#pragma once
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "game/themes/base_theme_move_listener.hpp"

namespace tl {
class SpriteRenderer;
}

enum class BoundToCameraType : int { DontBind = 0, BindToScreen = 1, RandomBindToSreen = 2 };

/// Tiles of the backdrop (the theme's background or one of its cloud sets) that scroll with the
/// world and wrap around: a tile that leaves the view on one side is put back at the other end. The
/// set-up may line the tiles up on the screen and clone them into a chain long enough to cover it;
/// it finishes once the first sprites of the theme have arrived.
class ThemeChangeSpriteListener : public BaseThemeMoveListener {
 public:
  bool enableCloneObject = false;
  bool WrapSprite = true;
  BoundToCameraType BoundToCamera = BoundToCameraType::DontBind;
  std::vector<tl::Ref<tl::SpriteRenderer>> spriteRenderers;  ///< the tiles, left to right

  static void Describe(tl::FieldSet<ThemeChangeSpriteListener>& f);
  void Start() override;
  void OnUpdate(float playerSpeed) override;
  void OnThemeChanged() override;
  /// Puts the renderer's lower-left corner at (x, y), keeping the object's z.
  void ResetPosition(tl::Transform* object, const tl::SpriteRenderer& renderer, float x, float y);

  /// The number of copies made of each tile in the set-up.
  int CloneCount() const;

 private:
  tl::Routine SetUp();
  /// The active direct children that draw a sprite, in child order.
  std::vector<tl::SpriteRenderer*> Tiles() const;
  /// The theme's sprite set this listener shows, or null.
  const SpriteDataStruct* SpriteSet() const;
  /// Draws and requests a sprite of `set` for every tile in `tiles`; the count still to arrive.
  void Reskin(const SpriteDataStruct& set, const std::vector<tl::SpriteRenderer*>& tiles);
  void PlaceAndClone();
  /// Closes a gap at the trailing end of the chain (the side the tiles move away from).
  void FillTrailingGap(bool right);

  int pending_ = 0;
};
