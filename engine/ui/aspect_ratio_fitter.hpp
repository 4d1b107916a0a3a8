#pragma once
#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/layout_element_interfaces.hpp"

namespace tl {

/// Keeps its rectangle at `aspectRatio` (width / height): one side follows the other, or it fits
/// inside its parent, or it covers its parent (envelope), centred.
class AspectRatioFitter : public Component, public ILayoutSelfController {
 public:
  enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };
  AspectMode aspectMode = AspectMode::None;
  float aspectRatio = 1;

  void SetLayout(int axis) override;
  std::uint64_t layoutInputs() const override { return LayoutDigest().Add(aspectMode, aspectRatio).value(); }

  static void Describe(FieldSet<AspectRatioFitter>& f);
};

}  // namespace tl
