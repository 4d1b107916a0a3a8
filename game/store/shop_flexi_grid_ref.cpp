/*
 * Binds the grid's holders and template cards to their prefab fields and switches the full-width
 * row on or off; with no row bound, the switch does nothing.
 */
#include "game/store/shop_flexi_grid_ref.hpp"

#include "engine/core/game_object.hpp"
#include "game/store/shop_items.hpp"

TL_REGISTER_COMPONENT(ShopFlexiGridRef);

void ShopFlexiGridRef::Describe(tl::FieldSet<ShopFlexiGridRef>& f) {
  f.Ref("gridLayoutGO", &ShopFlexiGridRef::gridLayoutGO)
      .Ref("verticalLayoutGO", &ShopFlexiGridRef::verticalLayoutGO)
      .Ref("gridItem", &ShopFlexiGridRef::gridItem)
      .Ref("verticalItem", &ShopFlexiGridRef::verticalItem);
}

void ShopFlexiGridRef::ToggleVerticalGrp(bool show) {
  if (tl::Transform* row = verticalLayoutGO.Get()) row->gameObject()->SetActive(show);
}
