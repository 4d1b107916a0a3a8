#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"

class ShopItems;

/// The holder of a grid panel: a two-column grid and a full-width row below it, each with its
/// template card.
class ShopFlexiGridRef : public tl::Component {
 public:
  tl::Ref<tl::Transform> gridLayoutGO, verticalLayoutGO;
  tl::Ref<ShopItems> gridItem, verticalItem;

  static void Describe(tl::FieldSet<ShopFlexiGridRef>& f);

  ShopItems* GetGridItem() const { return gridItem.Get(); }
  ShopItems* GetVerticalItem() const { return verticalItem.Get(); }
  tl::Transform* GetGridItemParentTrans() const { return gridLayoutGO.Get(); }
  tl::Transform* GetVerticalItemParentTrans() const { return verticalLayoutGO.Get(); }
  /// Shows or hides the full-width row.
  void ToggleVerticalGrp(bool show);
};
