#pragma once
#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

/// Clips the objects below it to its rectangle (its screen-space box), for drawing and for the
/// pointer. With `showMaskGraphic` off, the graphic on its own object is not drawn (it still takes
/// the pointer).
class Mask : public Component {
 public:
  bool showMaskGraphic = true;

  /// Whether a live Mask or RectMask2D on `object` clips its children.
  static bool ClipsChildren(const GameObject& object);
  /// Whether a live Mask on `object` hides that object's own graphics.
  static bool HidesGraphicOf(const GameObject& object);

  static void Describe(FieldSet<Mask>& f);
};

}  // namespace tl
