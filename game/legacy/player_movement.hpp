#pragma once
#include <array>
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/physics/collision_2d.hpp"
#include "game/legacy/legacy_motion.hpp"

namespace tl {
template <class T>
class FieldSet;
class Animator;
class Collider2D;
class Rigidbody2D;
}  // namespace tl
class BGScroll;

/// An earlier single-class surfer controller, kept as a scene component: scene-bound buttons call
/// `Pressed`, `Released` and `Clicked`; it climbs and drops on the wave by forces on its body, runs
/// and skids on land, poses its stunts from curves, and falls on an obstacle, after which the result
/// screen follows behind the cross-fade.
class PlayerMovement : public tl::Component {
 public:
  enum class PlayerIn { Water = 0, Air = 1, Land = 2, Log = 3, Stunt = 4, Fall = 5 };
  enum class Response { Tap = 0, Release = 1, Clicked = 2, none = 3 };
  enum class Stunt { NONE = 0, AERIAL = 1, MEDIUMJUMP = 2, VORTASPIN = 3, THREE60 = 4 };

  static constexpr float kGroundRayLength = 0.7f;      // world units below the body
  static constexpr float kTrailHeight = 0.12f;         // world units above the body
  static constexpr float kReleaseStabilisation = 0.6f; // s
  static constexpr float kAttitudeDamping = 0.3f;      // s
  static constexpr float kFallBackgroundEase = 8.f;    // background speed units/s
  static constexpr float kResultDelay = 3.f;           // s after the fall
  static constexpr float kLetGoGravity = 0.6f, kNoSurfGravity = 1.5f, kFallGravity = 0.6f;

  tl::Ref<tl::Rigidbody2D> rb;
  tl::Ref<tl::Transform> character;
  tl::Ref<tl::Animator> anim;
  float thrustValue = 20;   // N along the body's up axis while held
  float jumpThrust = 6;     // N·s
  float jumpThrustWithBounce = 1;  // N·s
  PlayerIn playerIn = PlayerIn::Water;
  Response response = Response::none;
  Stunt stunt = Stunt::NONE;
  glm::vec3 topMove{0.f}, topTilt{0.f}, bottomMove{0.f}, bottomTilt{0.f};
  glm::vec3 rotationVelocity{0.f};  // the attitude damping's state, degrees/s
  bool canSurf = true, canJump = false, inGround = false;
  float stabilizationDur = 0;
  float st = 0.3f;
  bool fullyTilted = false;
  float stuntClock = 0;
  float maxVelocity = 12, minVelocity = 3;
  std::array<glm::vec3, 8> three60Rotations{}, three60Positions{};  // not read
  tl::Ref<tl::Transform> trail1, trail2;
  tl::Ref<tl::Transform> board;
  glm::vec3 boardLandPosition{0.f}, boardSkatePosition{0.f};
  tl::Ref<tl::Collider2D> groundCollider;
  LegacyCurve vortaRotYCurve, vortaRotZCurve, vortaPosCurve, bottomTurnRotXCurve, bottomTurnRotYCurve,
      bottomTurnRotZCurve, bottomTurnPosCurve, aerielRotXCurve, aerialRotYCurve, aerialRotZCurve, aerialPosCurve,
      mediumJumpRotXCurve, t60RotXCurve, t60RotYCurve, t60RotZCurve;
  tl::Ref<BGScroll> bgScroll;
  std::uint32_t groundMask = 0xFFFFFFFFu;
  tl::RaycastHit2D lastHit;
  std::string currentSurfaceTag;

  static void Describe(tl::FieldSet<PlayerMovement>& f);

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const tl::Collision2D& collision) override;

  void Pressed();
  void Released();
  void Clicked();

  /// The vertical velocity and character angles noted at the last press or release.
  float notedVelocityY() const { return notedVelocityY_; }

 private:
  void NoteAttitude();
  void SurfAttitude(float dt);
  void MovementForce();
  void StuntPose(float dt);
  void Jump(float impulse);
  tl::Routine ShowResultAfterFall();

  float notedVelocityY_ = 0;
  glm::vec3 notedAngles_{0.f};
  bool resultPending_ = false;
};
