#pragma once
#include <vector>

#include "game/common/pickup_types.hpp"
#include "game/common/stunt.hpp"
#include "game/frame/base_poolable.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// A pooled stunt pick-up: the surfer touching it takes it once, and it shrinks away until the pool
/// hands it out again.
class StuntPowerUps : public BasePoolable {
 public:
  static constexpr float kShrinkSeconds = 0.2f;

  PowerUpType powerup = PowerUpType::NONE;
  Stunt stuntUpType = Stunt::NONE;
  std::vector<Stunt> airStunt{Stunt::VORTASPIN, Stunt::RODEO, Stunt::KICKFLIP, Stunt::SUPERMAN};
  std::vector<Stunt> inWaveStunt{Stunt::CARVE, Stunt::BOTTOMTURN, Stunt::THREE60, Stunt::NOSERIDE, Stunt::SWITCHSTANCE};
  bool canPickUp = true;

  static void Describe(tl::FieldSet<StuntPowerUps>& f);
  void OnTriggerEnter2D(tl::Collider2D* other) override;
  void ResetOnPool() override;
};
