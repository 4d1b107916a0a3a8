#pragma once
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/obstacles.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// On an obstacle: puts its parent in front of the surfer (z −6) when the surfer passes above it,
/// behind (z 0) otherwise, and names the obstacle for the game-over line.
class CheckDirectionForZDepth : public tl::Component {
 public:
  static constexpr float kFrontZ = -6.f;
  static constexpr float kNearMin = 0.4f, kNearMax = 2.f;  // band of the direction distance

  Obstacles obstacle = Obstacles::Corals;
  float playerDistance = 0.f;

  static void Describe(tl::FieldSet<CheckDirectionForZDepth>& f);
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate(float speed);

 private:
  tl::Ref<tl::Transform> parentTrans;
  tl::Subscription updateSubscription;
};
