#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "game/player/stunt_curves.hpp"

namespace tl {
template <class T>
class FieldSet;
}
class SplineShapeController;

/// How one node of the wave's crest follows the wave's outline: the outline's node `parentIndex`
/// bobs by `AnimCurve`, and the crest's node `childIndex` (none when negative) sits at it plus
/// `xyOffset`, showing the sprites `animIndexs` in turn.
struct WaveNodeBehaviourStruct {
  int childIndex = -1;
  int parentIndex = 0;
  glm::vec2 xyOffset{0.f};
  float movementStrength = 0.f;
  StuntCurve AnimCurve;
  std::vector<int> animIndexs;
};
void from_json(const nlohmann::json& j, WaveNodeBehaviourStruct& m);
void to_json(nlohmann::json& j, const WaveNodeBehaviourStruct& m);

/// Animates the wave's outline: the outline's nodes bob along their curves, the crest's nodes follow
/// them and flip through their sprite frames every `animSpeed` seconds. Laid out for the side of the
/// wave and the screen's aspect when created.
class WaveNodesAttachMoveAnim : public tl::Component {
 public:
  static constexpr float kNarrowScreenX = 1.7f;  // world units, × direction, below aspect 1

  tl::Ref<SplineShapeController> parentSSController, childSSController;
  std::vector<WaveNodeBehaviourStruct> nodeToNodeMaps;
  float animSpeed = 0.1f;         ///< s a frame
  float movementStrength = 0.1f;  ///< world units per second per curve unit
  int animIndexTemp = -1;

  static void Describe(tl::FieldSet<WaveNodesAttachMoveAnim>& f);
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  /// Shows frame `animIndexTemp` of every map on its crest node; each map wraps by its own length.
  void ShowFrames();

 private:
  tl::Routine AnimateFrames();
  float startTime_ = 0.f;
};

/// Marks the in-wave zone's object.
class InWaveZoneListener : public tl::Component {
 public:
  static void Describe(tl::FieldSet<InWaveZoneListener>& f) {}
};
