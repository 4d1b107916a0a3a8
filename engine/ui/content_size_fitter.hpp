#pragma once
#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/layout_element_interfaces.hpp"

namespace tl {

/// Sizes its own rectangle to its layout size (a list's content to its rows, a label to its text).
class ContentSizeFitter : public Component, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayout(int axis) override;
  std::uint64_t layoutInputs() const override { return LayoutDigest().Add(horizontalFit, verticalFit).value(); }

  static void Describe(FieldSet<ContentSizeFitter>& f);
};

}  // namespace tl
