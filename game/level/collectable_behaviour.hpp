#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/pickup_types.hpp"

namespace tl {
class SpriteRenderer;
template <class T>
class FieldSet;
}  // namespace tl

/// Something the surfer picks up by coming close: each frame it tests the distance to the surfer
/// (0.7 on the fly board, else 1.0), and a coin is pulled in while the magnet is active. A pickup is
/// taken once; it then shrinks to nothing and stays until its part is released.
class CollectableBehaviour : public tl::Component {
 public:
  static constexpr float kRange = 1.f, kFlyBoardRange = 0.7f;  // world units
  static constexpr float kMagnetRange = 10.f;                  // world units
  static constexpr float kMagnetPullSpeed = 30.f;              // world units/s
  static constexpr float kEffectZ = -6.f;

  bool canPickable = true;
  std::string VfxAsset;  ///< prefab key of the pickup burst
  bool isInMagnetRange = false;
  float collectableRange = kRange;

  static void Describe(tl::FieldSet<CollectableBehaviour>& f);
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  virtual void OnUpdate(float playerSpeed);
  /// The pickup: the burst here; subclasses add their sound, event and mission report.
  virtual void OnCollectedItem();

 protected:
  void ShowEffect();
  static void Report(int subId);

 private:
  tl::Ref<tl::SpriteRenderer> spriteRenderer_;
  tl::Subscription updateSub_;
};

class CoinPoolable : public CollectableBehaviour {
 public:
  static void Describe(tl::FieldSet<CoinPoolable>& f);
  void OnCollectedItem() override;
};

class XPCollectable : public CollectableBehaviour {
 public:
  static void Describe(tl::FieldSet<XPCollectable>& f);
  void OnCollectedItem() override;
};

class EnergyCollectable : public CollectableBehaviour {
 public:
  static void Describe(tl::FieldSet<EnergyCollectable>& f);
  void OnCollectedItem() override;
};

class PowerUpCollectable : public CollectableBehaviour {
 public:
  PowerUpType powerup = PowerUpType::NONE;
  static void Describe(tl::FieldSet<PowerUpCollectable>& f);
  void OnCollectedItem() override;
};
