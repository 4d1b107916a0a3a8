#pragma once
#include <array>

#include <glm/vec3.hpp>

#include "engine/tween/tween.hpp"
#include "game/level/spawnable_object_boss.hpp"

namespace tl {
class Camera;
}
class ObstacleFowardMove;

/// The volcano: the camera zooms in and shakes as the lava mountain rises, then it throws lava rocks
/// at the surfer and at random points of the water; once the last rock is down the mountain drives
/// on and the world moves again. The shake is an offset added to wherever the camera follows, taken
/// off again at the end; the zoom returns to the size it started from.
class SpawnableObjectLavaRocks : public SpawnableObjectBoss {
 public:
  static constexpr std::array<float, 3> kRockTimer{2.f, 1.5f, 1.f};  // s between rocks at the surfer
  static constexpr std::array<int, 3> kRockCount{5, 8, 10};
  static constexpr std::array<int, 3> kRandomRockCount{14, 16, 20};
  static constexpr float kZoom = 1.f;               // world units of orthographic size
  static constexpr float kZoomInSeconds = 0.5f, kZoomOutSeconds = 0.2f;
  static constexpr float kAimedStart = 0.5f, kRandomStart = 2.f, kRandomGap = 0.7f, kEndSeconds = 3.f;  // s
  static constexpr float kLowestAim = -6.f, kHighestAim = 2.25f;  // world Y band a rock may be aimed in
  static constexpr float kRandomNearX = 1.5f, kRandomFarX = 9.f, kRandomLowY = -4.5f, kRandomHighY = 2.f;
  static constexpr int kMissionKey = 3;

  bool isBossReachedPosition = false;
  tl::Ref<tl::GameObject> lavaRockGO, blinkIndicator, rockShadow;  ///< templates, inactive in the part
  float camShakeTimer = 0.5f, shakeFrequency = 0.15f;  // s, world units
  float rockTimer = 2.f;
  int rockCount = 5, randomRockCount = 14, curRockCount = 0;
  tl::Ref<ObstacleFowardMove> lavaMountainGO;
  bool shake = false;
  float shakeTime = 0.f;
  glm::vec3 originalPos{0.f};
  float alertTimerMultiplier = 1.f, alertTime = 0.f;
  float offsetVal = 1.f;

  static void Describe(tl::FieldSet<SpawnableObjectLavaRocks>& f);
  void Start() override;
  void OnDisable() override;
  void Finish() override;

 protected:
  void OnSpawnFrame() override;

 private:
  tl::Routine RocksAtPlayer();
  tl::Routine RandomRocks();
  /// A rock from the template, from the boss body toward `target`; with a mark when `marked`.
  void Throw(glm::vec3 target, bool marked);
  void SetShakeOffset(glm::vec3 offset);
  /// Takes the shake off and the zoom back at once.
  void RestoreCamera();

  tl::Ref<tl::Camera> cam;
  glm::vec3 shakeOffset_{0.f};
  float shakeScale_ = 1.f;
  float startSize_ = 0.f;
  bool zoomed_ = false;
  tl::Tween zoom_, shakeFade_;
};
