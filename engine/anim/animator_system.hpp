#pragma once
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/ref.hpp"

namespace tl {

class Animator;

/// Advances every enabled `Animator` once a frame by the scaled frame time, after the tweens and
/// before LateUpdate. Creating it adds it to the engine as a system and a service; animators
/// register with it when enabled, so create it before the scenes load.
class AnimatorSystem : public System {
 public:
  static constexpr int kOrder = 150;

  explicit AnimatorSystem(Engine& engine);
  ~AnimatorSystem() override;
  AnimatorSystem(const AnimatorSystem&) = delete;
  AnimatorSystem& operator=(const AnimatorSystem&) = delete;

  int order() const override { return kOrder; }
  void AfterUpdate() override;

  void Register(Animator* animator);
  void Unregister(Animator* animator);

 private:
  Engine& engine_;
  std::vector<Ref<Animator>> animators_;
};

}  // namespace tl
