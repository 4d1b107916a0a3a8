#pragma once
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

/// Gives its object an `Animator` set up from documents of the build's resources: the controller
/// and the transform clips its states play (the object's own tilt and scale). For scene objects
/// with small motions of their own and no skeleton, a crab scuttling across a menu.
class DocumentAnimator : public Component {
 public:
  static void Describe(FieldSet<DocumentAnimator>& f);

  std::string controller;          ///< resource path of an animator controller document
  std::vector<std::string> clips;  ///< resource paths of transform clip documents

  /// Adds the animator (or takes the one already there); a document that cannot be read is logged
  /// with its path and leaves the animator without it.
  void Awake() override;
};

}  // namespace tl
