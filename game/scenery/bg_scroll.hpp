#pragma once
#include "engine/core/component.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// A background holder: it logs what touches it, and the legacy player movement eases its `speed`
/// to 0 while the player falls.
class BGScroll : public tl::Component {
 public:
  float speed = 0;

  static void Describe(tl::FieldSet<BGScroll>& f);
  void OnCollisionEnter2D(const tl::Collision2D& collision) override;
};
