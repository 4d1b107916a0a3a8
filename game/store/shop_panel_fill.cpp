/*
 * Puts a category's products on the cards of a panel and returns the cards in product order.
 * FillPanel picks the fill by layout name; the fills give the template card the header's
 * background, add copies where the layout has room for more products, and end in InitAll, which
 * pairs cards and products by index. ReleasePanels later removes the panels from the contents.
 */
#include "game/store/shop_panel_fill.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/screens/custom_button.hpp"
#include "game/store/shop_flexi_grid_ref.hpp"
#include "game/store/shop_items_parent.hpp"

namespace {

/// The template's button shows the header's default background.
void TakeDefaultBackground(ShopItems& card, const ShopItemsParent& header) {
  CustomButton* button = card.GetCustomButton();
  tl::UiImage* face = button ? button->gameObject()->GetComponent<tl::UiImage>() : nullptr;
  // An empty key keeps the face the prefab came with.
  if (face && !header.GetDefaultBg().empty()) face->SetSpriteKey(header.GetDefaultBg());
}

/// A copy of the template card for product `k`, named after it so scripts and logs can tell them apart.
ShopItems* CopyBeside(ShopItems& original, tl::Transform* parent, std::size_t k) {
  tl::GameObject* copy = tl::Instantiate(original.gameObject(), parent);
  // A failed copy becomes an empty entry in the list, so the cards after it keep their index.
  if (!copy) return nullptr;
  copy->SetName(original.gameObject()->name() + std::to_string(k));
  return copy->GetComponent<ShopItems>();
}

void InitAll(const ShopCards& cards, const std::vector<ShopData>& products, int category,
             const ShopItems::ClickAction& click, const ShopItemsParent& header) {
  // Ends at the shorter list, since a banner has one card for however many products. An empty
  // entry is skipped but still uses up its index, which keeps card k on product k.
  for (std::size_t k = 0; k < cards.size() && k < products.size(); ++k) {
    if (ShopItems* card = cards[k].Get()) card->Init(products[k], static_cast<int>(k), category, click, header.GetBlockerBg());
  }
}

}  // namespace

ShopCards FillListPanel(tl::GameObject& panel, const std::vector<ShopData>& products, int category,
                        const ShopItems::ClickAction& click, const ShopItemsParent& header) {
  ShopCards cards;
  ShopItems* first = panel.GetComponentInChildren<ShopItems>(true);
  if (!first || products.empty()) return cards;
  TakeDefaultBackground(*first, header);
  cards.emplace_back(first);
  // Copied before InitAll runs, so the copies come from a template that this fill has not yet
  // given a product.
  for (std::size_t k = 1; k < products.size(); ++k) cards.emplace_back(CopyBeside(*first, first->transform()->parent(), k));
  InitAll(cards, products, category, click, header);
  return cards;
}

ShopCards FillBannerPanel(tl::GameObject& panel, const std::vector<ShopData>& products, int category,
                          const ShopItems::ClickAction& click, const ShopItemsParent& header) {
  ShopCards cards;
  ShopItems* card = panel.GetComponentInChildren<ShopItems>(true);
  if (!card || products.empty()) return cards;
  TakeDefaultBackground(*card, header);
  cards.emplace_back(card);
  InitAll(cards, products, category, click, header);
  return cards;
}

ShopCards FillGridPanel(ShopFlexiGridRef& grid, const std::vector<ShopData>& products, int category,
                        const ShopItems::ClickAction& click, const ShopItemsParent& header) {
  ShopCards cards;
  const std::size_t n = products.size();
  // With 7 products odd is 1: indexes 0 to 5 go to the grid and index 6 to the row. With 4 the row
  // is hidden. With 1 no pair is left, so the row alone shows.
  const std::size_t odd = n % 2;
  grid.ToggleVerticalGrp(odd == 1);
  ShopItems* gridItem = grid.GetGridItem();
  if (gridItem && n - odd > 0) {
    TakeDefaultBackground(*gridItem, header);
    cards.emplace_back(gridItem);
    tl::Transform* under = grid.GetGridItemParentTrans() ? grid.GetGridItemParentTrans() : gridItem->transform()->parent();
    for (std::size_t k = 1; k < n - odd; ++k) cards.emplace_back(CopyBeside(*gridItem, under, k));
  } else if (gridItem) {
    // No pair to show: left active, the template would stand there without a product.
    gridItem->gameObject()->SetActive(false);
  }
  // Added after the grid cards, so its position matches the last product.
  if (ShopItems* row = grid.GetVerticalItem(); row && odd == 1) {
    TakeDefaultBackground(*row, header);
    cards.emplace_back(row);
  }
  InitAll(cards, products, category, click, header);
  return cards;
}

ShopCards FillPanel(const std::string& layoutType, tl::GameObject& panel, const std::vector<ShopData>& products,
                    int category, const ShopItems::ClickAction& click, const ShopItemsParent& header) {
  if (layoutType == "GRID") {
    auto* grid = panel.GetComponent<ShopFlexiGridRef>();
    return grid ? FillGridPanel(*grid, products, category, click, header) : ShopCards{};
  }
  if (layoutType == "BANNER") return FillBannerPanel(panel, products, category, click, header);
  // LIST, TILE and any other name end up here.
  return FillListPanel(panel, products, category, click, header);
}

void ReleasePanels(tl::Transform* contents) {
  if (!contents) return;
  AddressableManager* gateway = AddressableManager::Instance();
  // A copy of the list, because releasing a panel can change the parent's children while the loop
  // runs.
  const std::vector<tl::Transform*> panels = contents->children();
  for (tl::Transform* panel : panels) {
    if (gateway) {
      gateway->ReleaseInstance(panel->gameObject());
    } else {
      tl::Destroy(panel->gameObject());
    }
  }
}
