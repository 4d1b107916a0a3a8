#pragma once
#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/layout_element_interfaces.hpp"

namespace tl {

/// Layout sizes given by hand (negative: not given), over what the object's graphics would say;
/// with `ignoreLayout` the layout groups leave the object alone.
class LayoutElement : public Component, public ILayoutElement {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
  int priority = 1;

  float minSize(int axis) const override { return axis == 0 ? minWidth : minHeight; }
  float preferredSize(int axis) const override { return axis == 0 ? preferredWidth : preferredHeight; }
  float flexibleSize(int axis) const override { return axis == 0 ? flexibleWidth : flexibleHeight; }
  int layoutPriority() const override { return priority; }
  std::uint64_t layoutInputs() const override {
    return LayoutDigest()
        .Add(ignoreLayout, minWidth, minHeight, preferredWidth, preferredHeight, flexibleWidth, flexibleHeight, priority)
        .value();
  }

  static void Describe(FieldSet<LayoutElement>& f);
};

}  // namespace tl
