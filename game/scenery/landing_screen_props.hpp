#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/tween/sequence.hpp"

namespace tl {
template <class T>
class FieldSet;
class RectTransform;
}  // namespace tl

/// Brings the lobby's landing view to life: drifting clouds, a blimp, sail boats, seagulls, a jet ski
/// towing a parachute, and plants swaying in the wind. Positions are worked out in the space of the
/// component's own object (the set), so a set scaled to canvas units keeps its speeds and the
/// parachute's lift in those units; with an unscaled set they are world units.
class LandingScreenProps : public tl::Component {
 public:
  static constexpr int kBlimpSpawnMin = -749, kBlimpSpawnMax = -50;    // anchored x, both included
  static constexpr int kSailBoatSpawnMin = -150, kSailBoatSpawnMax = 749;
  static constexpr float kParachuteLift = 20.f;  // set units above the parachute's target
  static constexpr float kTiltLerpRate = 10.f;   // per s of frame time
  static constexpr int kSwayingPlants = 5;

  std::vector<tl::Ref<tl::Transform>> clouds;
  float cloudsSpeed = 2;  // set units/s
  tl::Ref<tl::Transform> cloudsTargetPoint, cloudsRestartPoint;

  tl::Sequence plantSequence1, plantSequence2, plantSequence3, plantSequence4, plantSequence5;
  std::vector<tl::Ref<tl::RectTransform>> _plant;

  tl::Ref<tl::RectTransform> blimp;
  float blimp_speed = 2;
  int blimpRandom_spawnPoint = 0;

  std::vector<float> shipSpeed;
  std::vector<tl::Ref<tl::RectTransform>> ship;
  std::vector<int> sailBoatRandom_spawnPoint;

  std::vector<tl::Ref<tl::Transform>> seagul;
  std::vector<int> seagulSpeed;
  tl::Ref<tl::Transform> segulTargetPoint, seagulrestartPoint;

  tl::Ref<tl::Transform> parachute, jetski, jetskitargetPoint, jetskiRestartPoint;
  float jetskiSpeed = 10;
  float rotationSinValue = 1.5f;       // rad/s of the tilt's swing
  float rotationSinMultiplier = 5;     // degrees of tilt at the swing's peak
  float rotationLerpSpeed = 0;
  float parachuteXMoveSpeed = 10;
  float parachuteYMoveSpeed = 5;
  float parachuteOffsetSpeed = 5;      // set units/s of the lift's change
  tl::Ref<tl::Transform> parachuteTarget;
  float yOffset = 0;

  /// Shared by the blimp and the boats, in opposite roles.
  tl::Ref<tl::Transform> targetPoint, restartPoint;

  static void Describe(tl::FieldSet<LandingScreenProps>& f);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  glm::vec3 Where(const tl::Transform* t) const;
  void Place(tl::Transform* t, const glm::vec3& setPosition) const;
  /// Moves `t` towards `target` by at most `step`; on arrival it jumps to `restart`. Missing
  /// references leave the prop where it is.
  void DriftTowards(tl::Transform* t, const tl::Transform* target, const tl::Transform* restart, float step) const;
  void MoveJetSki(float dt);
  void StartPlantSway();
};
