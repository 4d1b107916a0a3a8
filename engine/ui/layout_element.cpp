/*
 * Registers the hand-set layout sizes as a component and binds them, the ignore flag and the
 * priority to named fields; a size left at -1 gives no opinion.
 */
#include "engine/ui/layout_element.hpp"

namespace tl {

TL_REGISTER_COMPONENT(LayoutElement);

void LayoutElement::Describe(FieldSet<LayoutElement>& f) {
  f.Field("ignoreLayout", &LayoutElement::ignoreLayout)
      .Field("minWidth", &LayoutElement::minWidth)
      .Field("minHeight", &LayoutElement::minHeight)
      .Field("preferredWidth", &LayoutElement::preferredWidth)
      .Field("preferredHeight", &LayoutElement::preferredHeight)
      .Field("flexibleWidth", &LayoutElement::flexibleWidth)
      .Field("flexibleHeight", &LayoutElement::flexibleHeight)
      .Field("priority", &LayoutElement::priority);
}

}  // namespace tl
