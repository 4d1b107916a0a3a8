#pragma once
#include <string>

#include "engine/core/component.hpp"

namespace tl {
template <class T>
class FieldSet;
}  // namespace tl

/// Hands the animator of one of the surfer's effects (the knock-down star, the shield's glow, the eel
/// and its shock, the side spray) to the surfer's state machine. The animator is made from documents
/// when the effect is created, so it cannot be named in the surfer's own fields; this binds it once
/// the surfer exists. The animator keeps its parameters while its object is hidden, since the states
/// set them just before they show the object.
class SurferEffectAnimator : public tl::Component {
 public:
  /// Which of the surfer's animators this is: "KnockDown", "Shield", "SideWave", "Chasing",
  /// "ShockIdle", "ShockAttack" or "CharShock".
  std::string role;

  static void Describe(tl::FieldSet<SurferEffectAnimator>& f);
  void Start() override;
};
