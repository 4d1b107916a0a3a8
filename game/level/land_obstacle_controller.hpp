#pragma once
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// On a land section: now and then (one time in five) puts one random obstacle on one random slot,
/// and takes it away again when the section is put away.
class LandObstacleController : public tl::Component {
 public:
  static constexpr float kPlaceAbove = 0.8f;  // a 0..1 draw above this places the obstacle

  std::vector<tl::Ref<tl::Transform>> possiblePlacementPositions;
  std::vector<std::string> landObstacles;  ///< prefab keys

  static void Describe(tl::FieldSet<LandObstacleController>& f);
  void OnEnable() override;
  void OnDisable() override;

  tl::GameObject* obstacle() const { return Obstacle.Get(); }

 private:
  tl::Ref<tl::GameObject> Obstacle;
};
