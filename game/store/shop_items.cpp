/*
 * Turns one product record into a live card. Init writes the texts, starts the glow, chooses
 * between blocked and buyable, requests the picture and wires the button. The picture comes back
 * later through a callback that either ends in updateBackgroundImage or hides the card. The
 * picture and click callbacks hold a tl::Ref and test it first, because the card can be destroyed
 * while they wait.
 */
#include "game/store/shop_items.hpp"

#include "engine/core/game_object.hpp"
#include "engine/render/sprite.hpp"
#include "engine/tween/tween_manager.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/custom_button.hpp"
#include "game/services/ad_services.hpp"

TL_REGISTER_COMPONENT(ShopItems);

void ShopItems::Describe(tl::FieldSet<ShopItems>& f) {
  f.Ref("title_Text", &ShopItems::title_Text)
      .Ref("desc_Text", &ShopItems::desc_Text)
      .Ref("product_Img", &ShopItems::product_Img)
      .Ref("coinIcon", &ShopItems::coinIcon)
      .Ref("offer_Text", &ShopItems::offer_Text)
      .Ref("view_Btn", &ShopItems::view_Btn)
      .Ref("blocker_GO", &ShopItems::blocker_GO)
      .Ref("glowImageRect", &ShopItems::glowImageRect)
      .Ref("shineGlowFx", &ShopItems::shineGlowFx);
}

void ShopItems::OnDestroy() { glow_.Kill(); }

void ShopItems::Init(const ShopData& product, int index, int category, ClickAction click,
                     const std::string& blockerSprite) {
  // A later tap hands out this copy, so the caller's list may change after Init.
  product_ = product;
  // An empty field leaves the text that already stands in the prefab.
  if (title_Text && !product.title.empty()) title_Text->text = product.title;
  if (desc_Text && !product.desc.empty()) desc_Text->text = product.desc;
  if (offer_Text && !product.btn_txt.empty()) offer_Text->text = product.btn_txt;
  if (blocker_GO) blocker_GO->SetSpriteKey(blockerSprite);

  tl::RectTransform* glow = glowImageRect.Get();
  // A glow that is already turning is kept when Init runs again.
  if (glow && !glow_.IsActive() && tl::TweenManager::TryCurrent()) {
    tl::Ref<tl::RectTransform> target(glow);
    // Turns from 0 to 360 degrees at an even speed; both ends look the same, so the restart does
    // not show.
    glow_ = tl::Tweens::To([] { return 0.f; },
                           [target](float degrees) {
                             if (target) target->SetLocalEulerAngles({0.f, 0.f, -degrees});
                           },
                           360.f, kGlowTurnSeconds)
                .SetEase(tl::Ease::Linear)
                .SetLoops(-1, tl::LoopType::Restart)
                .SetLink(glow->LifeToken());
  }

  const bool isAds = product.type == static_cast<int>(PurchaseTypes::ADS);
  const bool isApi = product.type == static_cast<int>(PurchaseTypes::API);
  // Both branches set the blocker, so a copy does not depend on the state its template had.
  if (product.btn_status != 1 || (isAds && !AdServices::Rewarded().CanShowRewardedAds())) {
    EnableBlocker();
  } else {
    DisableBlocker();
  }
  if (coinIcon) coinIcon->SetActive(isApi && product.btn_icon == "VC" && product.btn_status == 1);
  if (shineGlowFx) shineGlowFx->SetActive(category == kCoinsCategory);

  // Hidden until this product's own picture is in, so the template's picture does not appear under
  // the new title.
  if (product_Img) product_Img->gameObject()->SetActive(false);
  if (NetworkManager* network = NetworkManager::instance) {
    tl::Ref<ShopItems> self(this);
    // The delay staggers the cards: index 2 of category 4 waits (2 + 4) * 0.1 = 0.6 s.
    StartRoutine(network->GetTextureRequest(
        product.img,
        [self](bool ok, std::shared_ptr<tl::Sprite> sprite) {
          if (!self) return;
          // A card without its picture would sell a blank: it goes rather than show half.
          if (!ok || !sprite) {
            self->gameObject()->SetActive(false);
            return;
          }
          self->updateBackgroundImage(std::move(sprite));
        },
        true, ImageDelay(index, category)));
  }

  // Reset even when the new type gets no handler, so a refilled card does not go on calling the
  // old click.
  click_.Reset();
  if ((isAds || isApi) && view_Btn) {
    tl::Ref<ShopItems> self(this);
    click_ = view_Btn->onClick.Subscribe([self, index, category, click] {
      if (self && click) click(index, category, self->product_);
    });
  }
}

void ShopItems::EnableBlocker() {
  blocked_ = true;
  if (blocker_GO) blocker_GO->gameObject()->SetActive(true);
  if (view_Btn) view_Btn->SetInteractable(false);
}

void ShopItems::DisableBlocker() {
  blocked_ = false;
  if (blocker_GO) blocker_GO->gameObject()->SetActive(false);
  if (view_Btn) view_Btn->SetInteractable(true);
}

void ShopItems::updateBackgroundImage(std::shared_ptr<tl::Sprite> sprite) {
  if (!sprite || !product_Img) return;
  // The argument is empty after the move, so the image is filled from picture_.
  picture_ = std::move(sprite);
  product_Img->sprite = *picture_;
  product_Img->gameObject()->SetActive(true);
}

// Changes the button's text, not title_Text; an empty string leaves it as it is.
void ShopItems::UpdateTitleTxt(const std::string& text) {
  if (offer_Text && !text.empty()) offer_Text->text = text;
}
