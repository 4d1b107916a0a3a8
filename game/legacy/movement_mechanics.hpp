#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/legacy/legacy_motion.hpp"

namespace tl {
template <class T>
class FieldSet;
class Animator;
class Rigidbody2D;
}  // namespace tl

/// The other earlier surfer controller: `Tap` and `Release` from scene-bound buttons, forces in
/// each physics step by where it is (water, air, land), and the wave's bounds as a trigger.
class MovementMechanics : public tl::Component {
 public:
  enum class PlayerCurPos { Water = 0, Air = 1, Land = 2, Log = 3 };

  static constexpr float kReleaseStabilisation = 0.6f;   // s of tilting down after a release
  static constexpr float kLevelOutAfter = 2.f;           // s after a release: the roll levels out
  static constexpr float kVelocityBrake = 10.f;          // world units/s², just after a release
  static constexpr float kJumpFactor = 25.f;             // × thrustValue: the jump, a force for one step
  static constexpr float kWaterGravity = 0.9f, kAirGravity = 1.2f, kLandGravity = 0.9f;

  tl::Ref<tl::Rigidbody2D> rb;
  tl::Ref<tl::Transform> character;
  tl::Ref<tl::Animator> anim;
  PlayerCurPos playerCurPos = PlayerCurPos::Water;
  float thrustValue = 20;  // N
  bool isPressed = false, isReleased = true;
  glm::quat topMoveRot{1, 0, 0, 0}, topTiltRot{1, 0, 0, 0}, bottomMoveRot{1, 0, 0, 0}, bottomTiltRot{1, 0, 0, 0};  // not read
  glm::vec3 topMove{0.f}, topTilt{0.f}, bottomMove{0.f}, bottomTilt{0.f};
  glm::vec3 rotationVelocity{0.f};
  glm::vec2 velocityDamping{0.f};
  float st = 0.3f;
  bool canJump = true;
  bool onLand = false;
  float stablizeTimeTap = 0, stablizeTimeRelease = 0;
  float turnSpeed = 0;
  float smoothTime = 0.015f;  // s, the velocity damping on entering the wave

  static void Describe(tl::FieldSet<MovementMechanics>& f);

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(tl::Collider2D* other) override;
  void OnTriggerExit2D(tl::Collider2D* other) override;
  void OnCollisionEnter2D(const tl::Collision2D& collision) override;

  void Tap();
  void Release();

 private:
  void Damp(const glm::vec3& target, float seconds, float dt);

  bool firstHeldStep_ = false, firstReleaseStep_ = false;
};
