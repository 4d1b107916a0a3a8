#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/obstacles.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// On an obstacle template: reports a near miss to mission tracking once the surfer passes close,
/// and turns the obstacle into a coin when it meets the in-wave zone during an in-wave trick.
class ObstaclesBehaviour : public tl::Component {
 public:
  static constexpr float kZoneTouch = 0.4f;  // world units from the in-wave zone's closest point

  std::string coinAsset;  ///< prefab key of the coin it turns into
  float nearMissRange = 1.5f;  // world units
  Obstacles obstacle = Obstacles::Corals;
  bool isStuntStated = false;
  bool isNearMissed = false;

  static void Describe(tl::FieldSet<ObstaclesBehaviour>& f);
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate(float playerSpeed);
  void OnInWaveZone(bool started) { isStuntStated = started; }

  tl::GameObject* droppedCoin() const { return _coinObj.Get(); }

 private:
  void TurnIntoCoin();
  tl::Ref<tl::GameObject> _coinObj;
  tl::Subscription updateSub_, zoneSub_;
};
