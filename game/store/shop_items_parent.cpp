/*
 * Fills a panel's header. Init also stores the colour index that GetDefaultBg reads, so it has to
 * run before the cards take their backgrounds.
 */
#include "game/store/shop_items_parent.hpp"

#include "engine/core/game_object.hpp"
#include "engine/ui/text.hpp"

TL_REGISTER_COMPONENT(ShopItemsParent);

void ShopItemsParent::Describe(tl::FieldSet<ShopItemsParent>& f) {
  f.Ref("title_Text", &ShopItemsParent::title_Text)
      .Ref("timer_Text", &ShopItemsParent::timer_Text)
      .Ref("timerText_GO", &ShopItemsParent::timerText_GO)
      .Asset("blueBg", &ShopItemsParent::blueBg)
      .Asset("yellowBg", &ShopItemsParent::yellowBg)
      .Asset("blockerBg", &ShopItemsParent::blockerBg)
      .Field("bgColorIdx", &ShopItemsParent::bgColorIdx);
}

void ShopItemsParent::Init(const std::string& title, bool showTimer, int colorIdx) {
  if (title_Text) title_Text->text = title;
  if (timerText_GO) timerText_GO->SetActive(showTimer);
  bgColorIdx = colorIdx;
}

void ShopItemsParent::DisableHeader() {
  tl::Text* title = title_Text.Get();
  if (!title) return;
  // Hiding the parent takes the whole row away. If that parent is this component's own object,
  // everything under the header would go too, so then just the title is hidden.
  tl::Transform* row = title->transform()->parent();
  (row && row != transform() ? row->gameObject() : title->gameObject())->SetActive(false);
}
