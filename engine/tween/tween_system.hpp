#pragma once
#include "engine/core/engine.hpp"
#include "engine/tween/tween_manager.hpp"

namespace tl {

/// Advances the game's tweens once a frame, after Update and the routines and before LateUpdate,
/// by the frame's scaled and unscaled delta time. Creating it adds it to the engine (as a system
/// and a service) and makes its manager the one `Tweens` creates into; create it before the scenes
/// and keep it until the engine shuts down.
class TweenSystem : public System {
 public:
  static constexpr int kOrder = 100;

  explicit TweenSystem(Engine& engine);
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  int order() const override { return kOrder; }
  void AfterUpdate() override;

  TweenManager& manager() { return manager_; }

 private:
  Engine& engine_;
  TweenManager manager_;
};

}  // namespace tl
