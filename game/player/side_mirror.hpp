#pragma once
#include "engine/core/component.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// Lays its object out for the side of the wave, once when created: its local x is multiplied by
/// GameManager::playerDirection, and with `flip` its x scale too, so art and local targets drawn for
/// a wave running right also serve a wave running left.
class SideMirror : public tl::Component {
 public:
  bool flip = true;

  static void Describe(tl::FieldSet<SideMirror>& f);
  void Awake() override;
};
