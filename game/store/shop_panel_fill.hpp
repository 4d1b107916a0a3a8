#pragma once
// Filling a store panel with its category's cards, shared by the store screen and the mini store.
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "game/store/shop_items.hpp"
#include "game/store/shop_records.hpp"

namespace tl {
class GameObject;
class Transform;
}  // namespace tl
class ShopItemsParent;
class ShopFlexiGridRef;

/// The cards of one category in product order: card k shows product k.
using ShopCards = std::vector<tl::Ref<ShopItems>>;

/// "LIST" and "TILE": the panel's first card shows product 0, copies of it beside it the others.
ShopCards FillListPanel(tl::GameObject& panel, const std::vector<ShopData>& products, int category,
                        const ShopItems::ClickAction& click, const ShopItemsParent& header);
/// "BANNER": the panel's card shows product 0 only.
ShopCards FillBannerPanel(tl::GameObject& panel, const std::vector<ShopData>& products, int category,
                          const ShopItems::ClickAction& click, const ShopItemsParent& header);
/// "GRID": pairs in the two-column grid, an odd last product in the full-width row below.
ShopCards FillGridPanel(ShopFlexiGridRef& grid, const std::vector<ShopData>& products, int category,
                        const ShopItems::ClickAction& click, const ShopItemsParent& header);
/// The fill of `layoutType` (one of the four that name a panel).
ShopCards FillPanel(const std::string& layoutType, tl::GameObject& panel, const std::vector<ShopData>& products,
                    int category, const ShopItems::ClickAction& click, const ShopItemsParent& header);

/// Destroys every panel (or row) under `contents` through the asset gateway, which made them.
void ReleasePanels(tl::Transform* contents);
