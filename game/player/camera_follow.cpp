/*
 * Keeps an object at the surfer's height, within limits set by the player's state and, for the
 * camera, by the screen's aspect scale. State events change the offset and the working limits, and
 * LateUpdate then smooths toward the target, caps the lag and clamps. CameraFollow works out its
 * limits once in Awake, where it also places itself, starts the zoom and registers with the hub.
 */
#include "game/player/camera_follow.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/camera.hpp"
#include "engine/tween/tweens.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/smooth_damp.hpp"

void FollowObject::Describe(tl::FieldSet<FollowObject>& f) {
  f.Ref("_player", &FollowObject::_player)
      .Field("cameraSmoothing", &FollowObject::cameraSmoothing)
      .Field("minCamPos", &FollowObject::minCamPos)
      .Field("maxCamPos", &FollowObject::maxCamPos)
      .Field("maxCamPosOnLand", &FollowObject::maxCamPosOnLand)
      .Field("maxCamPosOnPower", &FollowObject::maxCamPosOnPower)
      .Field("maxLeadAbove", &FollowObject::maxLeadAbove);
}
TL_REGISTER_COMPONENT(FollowObject);

void CameraFollow::Describe(tl::FieldSet<CameraFollow>& f) {
  using V = glm::vec2 CameraFollow::*;
  // The address of an inherited member has the base class's type, so each is cast to a member
  // pointer of CameraFollow, the class this field set describes.
  f.Ref("_player", static_cast<tl::Ref<tl::Transform> CameraFollow::*>(&FollowObject::_player))
      .Field("cameraSmoothing", static_cast<V>(&FollowObject::cameraSmoothing))
      .Field("minCamPos", static_cast<V>(&FollowObject::minCamPos))
      .Field("maxCamPos", static_cast<V>(&FollowObject::maxCamPos))
      .Field("maxCamPosOnLand", static_cast<V>(&FollowObject::maxCamPosOnLand))
      .Field("maxCamPosOnPower", static_cast<V>(&FollowObject::maxCamPosOnPower))
      .Field("maxLeadAbove", static_cast<float CameraFollow::*>(&FollowObject::maxLeadAbove));
}
TL_REGISTER_COMPONENT(CameraFollow);

void FollowObject::Awake() {
  // LateUpdate clamps to these working copies, so the configured limits stay intact for
  // OnPlayerState to restore.
  _minCamPosVal = minCamPos;
  _maxCamPosVal = maxCamPos;
}

void FollowObject::OnEnable() {
  stateSubscription = GameManager::OnPlayerStateEvent.Subscribe([this](PlayerState s) { OnPlayerState(s); });
}

// The handler captures `this`, so the subscription is dropped while the component is disabled.
void FollowObject::OnDisable() { stateSubscription = {}; }

void FollowObject::OnPlayerState(PlayerState state) {
  playerState = state;
  if (state == PlayerState::RUN || state == PlayerState::SKID || state == PlayerState::POWERUP) {
    // Here x is not a horizontal limit: it is added to the followed height, while y becomes the
    // upper limit.
    _maxCamPosValOffset = maxCamPosOnLand.x;
    _maxCamPosVal.y = maxCamPosOnLand.y;
  } else {
    _maxCamPosValOffset = 0.f;
    _minCamPosVal = minCamPos;
    _maxCamPosVal = maxCamPos;
  }
}

void FollowObject::LateUpdate() {
  if (RunHooks::World().ObstacleMovmentCase() == MovmentCaseType::WAIT_FOR_RESPAWN) return;
  tl::Transform* followed = _player.Get();
  if (!followed) {
    GameManager* hub = GameManager::instance;
    ISurfer* surfer = hub ? hub->playerStateMachine.Get() : nullptr;
    followed = surfer ? surfer->playerTransform() : nullptr;
    // Remembered, so the hub is asked again only if the reference becomes empty.
    if (followed) _player = followed;
  }
  if (!followed) return;
  glm::vec3 p = transform()->position();
  const float target = followed->position().y + _maxCamPosValOffset;
  float y = SmoothDamp::Value(p.y, target, vel.y, cameraSmoothing.y, tl::Time::deltaTime());
  // With a lead of 3 and a target of 10, a smoothed height of 5 is lifted to 7. Downward velocity
  // is cleared too, so that the smoothing does not carry it into the next frame. A lead of 0 turns
  // the cap off.
  if (maxLeadAbove > 0.f && y < target - maxLeadAbove) {
    y = target - maxLeadAbove;
    vel.y = std::max(vel.y, 0.f);
  }
  // std::clamp needs its bounds in order, so an upper limit below the lower one is raised to it
  // and the lower one wins.
  y = std::clamp(y, _minCamPosVal.y, std::max(_minCamPosVal.y, _maxCamPosVal.y));
  transform()->SetPosition({p.x, y, p.z});
}

void CameraFollow::Awake() {
  FollowObject::Awake();
  cam = GetComponent<tl::Camera>();
  GameManager* hub = GameManager::instance;
  if (hub) hub->gamePlayCamera = gameObject();
  // How far the aspect scale is from 1. A scale of 1.2 with a positive direction gives 0.2, hence
  // a minimum x of -1, a minimum y of -0.4 and a size 0.4 under the base.
  const float a = (hub ? hub->aspectScaleable : 1.f) - 1.f;
  const int d = hub ? hub->playerDirection : 1;
  if (a > 0.f) {
    if (d <= 0) maxCamPos.x = 5.f * a; else minCamPos.x = -5.f * a;
    minCamPos.y = -2.f * a;
    sizeTarget = kBaseSize - 2.f * a;
  } else if (a < 0.f) {
    if (d <= 0) maxCamPos.x = 6.f * a; else minCamPos.x = -6.f * a;
    minCamPos.y = 0.f;
    sizeTarget = kBaseSize;
  } else {
    sizeTarget = kBaseSize;
  }
  _maxCamPosValOffset = 0.f;
  // Copied again because the limits may have changed since the base Awake took its copies.
  _minCamPosVal = minCamPos;
  _maxCamPosVal = maxCamPos;
  if (tl::Camera* c = cam.Get()) {
    // The tween's callbacks hold a reference that can be tested, so they do not touch a camera
    // destroyed during the zoom.
    tl::Ref<tl::Camera> ref(c);
    tl::Tweens::To([ref] { return ref ? ref->orthographicSize : 0.f; },
                   [ref](float s) {
                     if (ref) ref->orthographicSize = s;
                   },
                   sizeTarget, kZoomSeconds)
        .SetEase(tl::Ease::Linear)
        .SetLink(LifeToken());
  }
  glm::vec3 p = transform()->position();
  // LateUpdate keeps x as it finds it, so the side chosen here by direction lasts.
  transform()->SetPosition({d > 0 ? minCamPos.x : maxCamPos.x, minCamPos.y, p.z});
}

void CameraFollow::OnDestroy() {
  GameManager* hub = GameManager::instance;
  // Cleared only while it still names this object, so another camera registered since then is
  // kept.
  if (hub && hub->gamePlayCamera.Get() == gameObject()) hub->gamePlayCamera = nullptr;
}
