/*
 * Registers RectMask2D with the component registry and adds no further behaviour.
 */
#include "engine/ui/rect_mask_2d.hpp"

#include "engine/prefab/component_registry.hpp"

namespace tl {

TL_REGISTER_COMPONENT(RectMask2D);

}  // namespace tl
