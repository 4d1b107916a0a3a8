#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/player_state.hpp"

namespace tl {
class Camera;
template <class T>
class FieldSet;
}  // namespace tl

/// Moves its object vertically after the surfer, within bounds that depend on whether the surfer is
/// on land, and holds still while the world waits for a respawn.
class FollowObject : public tl::Component {
 public:
  tl::Ref<tl::Transform> _player;
  glm::vec2 cameraSmoothing{0.f, 0.25f};  ///< s; y is used
  glm::vec2 minCamPos{0.f, -1.f}, maxCamPos{0.f, 2.5f};
  glm::vec2 maxCamPosOnLand{1.5f, 4.f};   ///< x: follow offset, y: upper bound on land
  glm::vec2 maxCamPosOnPower{0.f, 0.f};
  /// World units the followed object may rise above the view's centre before the view is pulled
  /// up with it, so a steep climb does not run into the HUD across the top; 0 lets the smoothing
  /// lag as far as it will.
  float maxLeadAbove = 0.f;

  static void Describe(tl::FieldSet<FollowObject>& f);
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnPlayerState(PlayerState state);

 protected:
  glm::vec2 vel{0.f};
  float _maxCamPosValOffset = 0.f;
  glm::vec2 _minCamPosVal{0.f}, _maxCamPosVal{0.f};
  PlayerState playerState = PlayerState::INTRO;

 private:
  tl::Subscription stateSubscription;
};

/// The run's camera: registers itself with the hub, fits its bounds and zoom to the screen's aspect
/// and the side of the wave, and zooms in over the intro.
class CameraFollow : public FollowObject {
 public:
  static constexpr float kBaseSize = 5.4f;     // world units, half the view's height
  static constexpr float kZoomSeconds = 4.f;

  static void Describe(tl::FieldSet<CameraFollow>& f);
  void Awake() override;
  void OnDestroy() override;
  /// The orthographic size the camera zooms to.
  float sizeTarget = kBaseSize;

 private:
  tl::Ref<tl::Camera> cam;
};
