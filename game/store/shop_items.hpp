#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/tween.hpp"
#include "game/store/shop_records.hpp"

namespace tl {
class GameObject;
class RectTransform;
class Text;
class UiImage;
struct Sprite;
}  // namespace tl
class CustomButton;

/// One product card of a store panel: title, description, picture, the button with its text and
/// coin icon, and a blocker over a card that cannot be bought now.
class ShopItems : public tl::Component {
 public:
  /// (card index within its category, category number, product)
  using ClickAction = std::function<void(int, int, const ShopData&)>;

  static constexpr float kGlowTurnSeconds = 8.f;     // s per full turn of the glow
  static constexpr float kImageDelayStep = 0.1f;     // s per (index + category) before the picture loads

  tl::Ref<tl::Text> title_Text, desc_Text;
  tl::Ref<tl::UiImage> product_Img;
  tl::Ref<tl::GameObject> coinIcon;
  tl::Ref<tl::Text> offer_Text;
  tl::Ref<CustomButton> view_Btn;
  tl::Ref<tl::UiImage> blocker_GO;
  tl::Ref<tl::RectTransform> glowImageRect;
  tl::Ref<tl::GameObject> shineGlowFx;

  static void Describe(tl::FieldSet<ShopItems>& f);

  void OnDestroy() override;

  /// Fills the card with `product`, the `index`-th of category `category`; a tap on an ADS or API
  /// product calls `click`. `blockerSprite` is the sprite key of the blocker image.
  void Init(const ShopData& product, int index, int category, ClickAction click, const std::string& blockerSprite);
  void EnableBlocker();
  void DisableBlocker();
  /// Shows `sprite` as the product picture; null leaves it as it is.
  void updateBackgroundImage(std::shared_ptr<tl::Sprite> sprite);
  void UpdateTitleTxt(const std::string& text);
  CustomButton* GetCustomButton() const { return view_Btn.Get(); }

  /// The seconds the picture of the `index`-th card of `category` waits before loading.
  static float ImageDelay(int index, int category) { return static_cast<float>(index + category) * kImageDelayStep; }
  bool IsBlocked() const { return blocked_; }
  const ShopData& product() const { return product_; }

 private:
  ShopData product_;
  bool blocked_ = false;
  tl::Tween glow_;
  tl::Subscription click_;
  std::shared_ptr<tl::Sprite> picture_;  ///< owns the texture shown
};
