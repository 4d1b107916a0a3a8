#pragma once
#include "engine/core/component.hpp"

/// An empty trigger: it notices the player and does nothing with it.
class Skate : public tl::Component {
 public:
  void OnTriggerEnter2D(tl::Collider2D* other) override;
};
