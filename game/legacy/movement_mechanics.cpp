/*
 * Drives a surfer from two buttons and the physics callbacks. Tap and Release only set flags and
 * restart timers; FixedUpdate reads them and applies the force and pose for the current
 * playerCurPos. Trigger and collision callbacks move playerCurPos between water, air and land.
 * Start must run before the first physics step, since it fills the poses that Damp eases towards.
 */
#include "game/legacy/movement_mechanics.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/collision_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/prefab/component_registry.hpp"

TL_REGISTER_COMPONENT(MovementMechanics);

namespace {
// Moves by at most step and lands exactly on the target instead of passing it. From (3, 4) to the
// origin with step 1 the distance is 5, giving (2.4, 3.2). The zero test keeps a negative step
// from dividing by zero.
glm::vec2 MoveTowards(glm::vec2 from, glm::vec2 to, float step) {
  const glm::vec2 gap = to - from;
  const float d = glm::length(gap);
  return d <= step || d == 0.f ? to : from + gap / d * step;
}
glm::quat Euler(float x, float y, float z) { return glm::quat(glm::radians(glm::vec3(x, y, z))); }
}  // namespace

void MovementMechanics::Describe(tl::FieldSet<MovementMechanics>& f) {
  f.Ref("rb", &MovementMechanics::rb)
      .Ref("character", &MovementMechanics::character)
      .Ref("anim", &MovementMechanics::anim)
      .Field("thrustValue", &MovementMechanics::thrustValue)
      .Field("st", &MovementMechanics::st)
      .Field("turnSpeed", &MovementMechanics::turnSpeed)
      .Field("smoothTime", &MovementMechanics::smoothTime);
}

void MovementMechanics::Start() {
  // These angles are in degrees, with 345 and 350 standing for -15 and -10. The poses are not in
  // Describe, so they are set here.
  topMove = {15, 345, 10};
  topTilt = {15, 0, 0};
  bottomMove = {0, 0, 350};
  bottomTilt = {300, 15, 350};
  topMoveRot = Euler(12, -15, 10);
  topTiltRot = Euler(12, 0, 0);
  bottomMoveRot = Euler(0, 15, 350);
  bottomTiltRot = Euler(300, 0, 0);
}

void MovementMechanics::Tap() {
  // A tap in the air or on a log is dropped, while Release is accepted anywhere.
  if (playerCurPos != PlayerCurPos::Water && playerCurPos != PlayerCurPos::Land) return;
  isPressed = true;
  isReleased = false;
  // Lets the next water step fire SurfUp once, however long the button stays down.
  firstHeldStep_ = true;
  stablizeTimeTap = 0;
}

void MovementMechanics::Release() {
  isPressed = false;
  isReleased = true;
  firstReleaseStep_ = true;
  // Brings back the -10 degree roll that levelling out or touching the surface may have set to 0.
  bottomMove.z = 350;
  stablizeTimeRelease = 0;
}

void MovementMechanics::Damp(const glm::vec3& target, float seconds, float dt) {
  if (tl::Transform* c = character.Get()) {
    // One rotationVelocity serves all poses, so a change of target carries the present turning
    // speed over instead of starting from rest.
    c->SetLocalEulerAngles(SmoothDampAngles(c->localEulerAngles(), target, rotationVelocity, seconds, dt));
  }
}

void MovementMechanics::FixedUpdate() {
  tl::Rigidbody2D* body = rb.Get();
  if (!body) return;
  const float dt = tl::Time::fixedDeltaTime();
  const float g = tl::Physics2D::gravity().y;
  const glm::vec2 up(transform()->up());
  tl::Animator* a = anim.Get();
  switch (playerCurPos) {
    case PlayerCurPos::Water:
      if (isPressed) {
        if (firstHeldStep_ && a) a->SetTrigger("SurfUp");
        firstHeldStep_ = false;
        stablizeTimeTap += dt;
        // With st at 0.3 the nose tilts up for the first 0.3 s of a hold, then the character eases
        // into the riding pose.
        if (stablizeTimeTap < st) Damp(topTilt, 0.1f, dt);
        else Damp(topMove, st, dt);
        body->AddForce(up * thrustValue);
      } else {
        if (firstReleaseStep_ && a) a->SetTrigger("SurfDown");
        firstReleaseStep_ = false;
        stablizeTimeRelease += dt;
        // After a release the body brakes for 0.6 s, then sinks; past 2 s the roll levels out too.
        if (stablizeTimeRelease < kReleaseStabilisation) {
          Damp(bottomTilt, 0.3f, dt);
          // The brake is a speed change per second, so a 0.02 s step removes at most 0.2 units/s.
          body->SetVelocity(MoveTowards(body->velocity(), {0.f, 0.f}, kVelocityBrake * dt));
        } else {
          if (stablizeTimeRelease > kLevelOutAfter) bottomMove.z = 0;
          Damp(bottomMove, 0.7f, dt);
          body->AddForce({0.f, g * kWaterGravity});
        }
      }
      break;
    case PlayerCurPos::Air:
      body->AddForce({0.f, g * kAirGravity});
      break;
    case PlayerCurPos::Land:
      if (!isPressed) {
        // Letting go on land arms the next jump, so holding the button does not repeat it.
        canJump = true;
        body->AddForce({0.f, g * kLandGravity});
      } else if (canJump) {
        canJump = false;
        if (a) {
          a->SetBool("Run", false);
          a->SetTrigger("Jump");
        }
        // An ordinary force lasting one step: with thrustValue 20 it is 500, which over 0.02 s
        // amounts to an impulse of 10.
        body->AddForce(up * thrustValue * kJumpFactor);
      }
      break;
    case PlayerCurPos::Log:
      break;
  }
}

void MovementMechanics::OnTriggerEnter2D(tl::Collider2D* other) {
  if (!other || other->tag() != "Bounds") return;
  if (tl::Rigidbody2D* body = rb.Get()) {
    // A single damping step per entry, which takes off part of the speed rather than stopping the
    // body.
    body->SetVelocity(SmoothDamp(body->velocity(), {0.f, 0.f}, velocityDamping, smoothTime, tl::Time::fixedDeltaTime()));
  }
  playerCurPos = PlayerCurPos::Water;
  if (tl::Animator* a = anim.Get()) a->SetBool("SurfMove", true);
}

void MovementMechanics::OnTriggerExit2D(tl::Collider2D* other) {
  if (!other) return;
  // Only Water turns into Air; a body that has already landed keeps Land when it leaves the
  // bounds.
  if (other->tag() == "Bounds" && playerCurPos == PlayerCurPos::Water) playerCurPos = PlayerCurPos::Air;
  if (other->tag() == "Land") {
    if (tl::Animator* a = anim.Get()) a->SetBool("Run", false);
  }
}

void MovementMechanics::OnCollisionEnter2D(const tl::Collision2D& collision) {
  if (!collision.gameObject) return;
  const std::string& tag = collision.gameObject->tag();
  if (tag == "Surface") {
    bottomMove.z = 0;
  } else if (tag == "Land" || tag == "Skid") {
    if (tl::Transform* c = character.Get()) c->SetLocalEulerAngles({0, 0, 0});
    playerCurPos = PlayerCurPos::Land;
    onLand = true;
    // Landing arms the jump even while the button is held, so a held press jumps on the next
    // physics step.
    canJump = true;
    if (tl::Animator* a = anim.Get()) a->SetBool(tag == "Land" ? "Run" : "Skid", true);
  }
}
