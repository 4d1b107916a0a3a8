#pragma once
#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

/// Settings for the whole subtree below its object: the alpha multiplies down the tree, and
/// `interactable` / `blocksRaycasts` off switch controls off / let the pointer through. A group
/// with `ignoreParentGroups` stops the groups above it from counting.
class CanvasGroup : public Component {
 public:
  float alpha = 1;  // 0..1
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  /// Whether the live groups on `object` and above let its controls take input.
  static bool AllowsInteraction(const GameObject& object);
  /// Whether the live groups on `object` and above let raycasts hit it.
  static bool AllowsRaycasts(const GameObject& object);
  /// The product of the live groups' alphas on `object` and above.
  static float AlphaOf(const GameObject& object);

  static void Describe(FieldSet<CanvasGroup>& f);
};

}  // namespace tl
