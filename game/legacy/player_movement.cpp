/*
 * Controls a surfer by surface. Update casts a ray downwards, compares the tag it finds with the
 * last one, and switches state, animation and board position when they differ. The button methods
 * record the response and, in water, the attitude at that moment. FixedUpdate then applies the
 * pose and force for playerIn. Hitting an obstacle enters Fall and starts a routine that brings up
 * the result screen after a delay.
 */
#include "game/legacy/player_movement.hpp"

#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/scenery/bg_scroll.hpp"
#include "game/screens/cross_fade_loading.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(PlayerMovement);

namespace {
// Lands exactly on the target once it is within step, so the value cannot swing around it.
float MoveTowards(float from, float to, float step) {
  if (std::abs(to - from) <= step) return to;
  return from + (to > from ? step : -step);
}
}  // namespace

void PlayerMovement::Describe(tl::FieldSet<PlayerMovement>& f) {
  f.Ref("rb", &PlayerMovement::rb)
      .Ref("character", &PlayerMovement::character)
      .Ref("anim", &PlayerMovement::anim)
      .Field("thrustValue", &PlayerMovement::thrustValue)
      .Field("jumpThrust", &PlayerMovement::jumpThrust)
      .Field("jumpThrustWithBounce", &PlayerMovement::jumpThrustWithBounce)
      .Field("st", &PlayerMovement::st)
      .Ref("trail1", &PlayerMovement::trail1)
      .Ref("trail2", &PlayerMovement::trail2)
      .Ref("board", &PlayerMovement::board)
      .Field("boardLandPosition", &PlayerMovement::boardLandPosition)
      .Field("boardSkatePosition", &PlayerMovement::boardSkatePosition)
      .Ref("groundCollider", &PlayerMovement::groundCollider)
      .Ref("bgScroll", &PlayerMovement::bgScroll)
      .Field("groundMask", &PlayerMovement::groundMask);
}

void PlayerMovement::Start() {
  topMove = {15, 345, 10};
  topTilt = {15, 0, 0};
  bottomMove = {0, 0, 350};
  bottomTilt = {300, 15, 350};
  response = Response::Release;
  // Differs from the Land, Skid and Bounce tags, so the first contact with one of those counts as
  // a change in Update.
  currentSurfaceTag = "SurfBounds";
}

// Takes the starting point for the blend in SurfAttitude. It has to be taken at each press and
// release in water, because the blend measures progress from this speed and these angles.
void PlayerMovement::NoteAttitude() {
  if (const tl::Rigidbody2D* body = rb.Get()) notedVelocityY_ = body->velocity().y;
  if (const tl::Transform* c = character.Get()) notedAngles_ = c->localEulerAngles();
}

void PlayerMovement::Pressed() {
  response = Response::Tap;
  if (playerIn == PlayerIn::Land || playerIn == PlayerIn::Log) {
    // Only arms the jump; FixedUpdate carries it out. A press while the ray finds no ground leaves
    // canJump as it was.
    if (inGround) canJump = true;
    return;
  }
  if (playerIn != PlayerIn::Water) return;
  if (tl::Animator* a = anim.Get()) {
    // Clears a pending opposite trigger first, so a quick release and press does not leave both
    // waiting.
    a->ResetTrigger("SurfDown");
    a->SetTrigger("SurfUp");
  }
  NoteAttitude();
  stabilizationDur = fullyTilted ? 0.f : st;
  fullyTilted = false;
}

void PlayerMovement::Released() {
  response = Response::Release;
  if (playerIn != PlayerIn::Water) return;
  if (tl::Animator* a = anim.Get()) {
    a->ResetTrigger("SurfUp");
    a->SetTrigger("SurfDown");
  }
  NoteAttitude();
  bottomMove.z = 350;
  stabilizationDur = fullyTilted ? 0.f : kReleaseStabilisation;
  fullyTilted = false;
}

// The physics code tests for Tap alone, so Clicked has the same effect there as Release.
void PlayerMovement::Clicked() { response = Response::Clicked; }

void PlayerMovement::Update() {
  tl::Rigidbody2D* body = rb.Get();
  if (!body) return;
  const glm::vec3 at = transform()->position();
  for (tl::Transform* trail : {trail1.Get(), trail2.Get()}) {
    // The trails follow the surfer's height but keep their own x.
    if (trail) trail->SetPosition({trail->position().x, at.y + kTrailHeight, 0.f});
  }
  tl::Animator* a = anim.Get();
  lastHit = tl::Physics2D::Raycast(body->position(), {0, -1}, kGroundRayLength, groundMask);
  // A copy, because the branches below compare against the old tag and currentSurfaceTag is
  // overwritten at the end.
  const std::string previous = currentSurfaceTag;
  const std::string tag = lastHit ? lastHit.collider->tag() : "";
  inGround = tag == "Land" || tag == "Skid";
  // Runs on the frame the surface changes, not on each frame of contact, so the animator flags and
  // board position are set once per landing.
  if (tag == "Land" && previous != "Land") {
    playerIn = PlayerIn::Land;
    for (tl::Transform* trail : {trail1.Get(), trail2.Get()}) {
      if (trail) trail->gameObject()->SetActive(false);
    }
    if (a) {
      a->SetBool("SurfMove", false);
      a->SetBool("Run", true);
      a->SetBool("Skid", false);
    }
    if (tl::Transform* b = board.Get()) b->SetLocalPosition(boardLandPosition);
    if (tl::Transform* c = character.Get()) c->SetLocalEulerAngles({0, 0, 0});
  } else if (tag == "Skid" && previous != "Skid") {
    playerIn = PlayerIn::Log;
    if (tl::Transform* b = board.Get()) b->SetLocalPosition(boardSkatePosition);
    if (a) a->SetBool("Skid", true);
  } else if (tag == "Bounce" && previous != "Bounce") {
    // One impulse per contact: staying over the same surface does not push again.
    Jump(jumpThrustWithBounce);
  }
  // Handles leaving a surface, including a direct change to another. From Skid to Land, the branch
  // above has already started Run and this one ends Skid.
  if ((previous == "Skid" || previous == "Land") && tag != previous) {
    if (tl::Transform* b = board.Get()) b->SetLocalPosition(boardLandPosition);
    if (a) a->SetBool(previous == "Skid" ? "Skid" : "Run", false);
  }
  if (lastHit) currentSurfaceTag = tag;
  else if (previous == "Land" || previous == "Skid" || previous == "Bounce") currentSurfaceTag = "SurfBounds";
}

void PlayerMovement::FixedUpdate() {
  tl::Rigidbody2D* body = rb.Get();
  if (!body) return;
  const float dt = tl::Time::fixedDeltaTime();
  switch (playerIn) {
    case PlayerIn::Water:
      SurfAttitude(dt);
      MovementForce();
      break;
    case PlayerIn::Land:
    case PlayerIn::Log:
      // Clearing canJump after the impulse gives one jump per armed press; later steps of the same
      // hold take the gravity branch.
      if (response == Response::Tap && canJump) {
        Jump(jumpThrust);
        canJump = false;
      } else {
        // Gravity acts along the object's own up axis, so on a tilted object the pull tilts with
        // it.
        body->AddForce(glm::vec2(transform()->up()) * tl::Physics2D::gravity().y);
      }
      break;
    case PlayerIn::Stunt:
      StuntPose(dt);
      MovementForce();
      break;
    case PlayerIn::Fall:
      // Slows the background to a stop by a fixed amount per second, whatever its speed was.
      if (BGScroll* bg = bgScroll.Get()) bg->speed = MoveTowards(bg->speed, 0.f, kFallBackgroundEase * dt);
      body->AddForce({0.f, tl::Physics2D::gravity().y * kFallGravity});
      break;
    case PlayerIn::Air:
      break;
  }
}

void PlayerMovement::SurfAttitude(float dt) {
  tl::Transform* c = character.Get();
  const tl::Rigidbody2D* body = rb.Get();
  if (!c || !body) return;
  const bool held = response == Response::Tap;
  const float vy = body->velocity().y;
  // The blend needs real vertical motion and a noted speed other than zero, since it divides by
  // it. With 4 noted and 2 left, t is 1 - 2/4 = 0.5, halfway to the target pose. If the direction
  // has reversed, t exceeds 1 and LerpAngles clamps it.
  if (std::abs(vy) > 1.f && notedVelocityY_ != 0.f) {
    // The pose follows how much of the noted vertical speed is spent.
    c->SetLocalEulerAngles(LerpAngles(notedAngles_, held ? topMove : bottomTilt, 1.f - vy / notedVelocityY_));
  } else {
    // Near the top or bottom of the motion the speed says little about progress, so the pose eases
    // by time instead.
    c->SetLocalEulerAngles(SmoothDampAngles(c->localEulerAngles(), held ? topMove : bottomMove, rotationVelocity,
                                            kAttitudeDamping, dt));
  }
}

void PlayerMovement::MovementForce() {
  tl::Rigidbody2D* body = rb.Get();
  const float g = tl::Physics2D::gravity().y;
  float amount = response == Response::Tap ? thrustValue : g * kLetGoGravity;
  // Overrides the button: while canSurf is false, even a press gives the gravity amount instead of
  // thrust.
  if (!canSurf) amount = g * kNoSurfGravity;
  body->AddForce(glm::vec2(transform()->up()) * amount);
}

// Needs rb to be set, which FixedUpdate checks before calling. A missing character skips the pose,
// but the clock still runs and ends the stunt.
void PlayerMovement::StuntPose(float dt) {
  const tl::Rigidbody2D* body = rb.Get();
  // Speed sets the playback rate. Midway between minVelocity and maxVelocity it is (1 - 0.5) * 0.5
  // + 0.5 = 0.75, so a stunt then takes about 1.33 s. The two limits must differ, as their
  // difference is the divisor.
  const float v = glm::length(body->velocity());
  // Slow stunts play at full rate, fast ones at half.
  stuntClock += dt * ((1.f - (v - minVelocity) / (maxVelocity - minVelocity)) * 0.5f + 0.5f);
  if (tl::Transform* c = character.Get()) {
    glm::vec3 angles{0.f};
    float lift = 0.f;
    switch (stunt) {
      case Stunt::AERIAL:
        angles = {aerielRotXCurve.Evaluate(stuntClock), aerialRotYCurve.Evaluate(stuntClock), aerialRotZCurve.Evaluate(stuntClock)};
        lift = aerialPosCurve.Evaluate(stuntClock);
        break;
      case Stunt::MEDIUMJUMP:
        angles = {mediumJumpRotXCurve.Evaluate(stuntClock), 0.f, 0.f};
        break;
      case Stunt::VORTASPIN:
        angles = {0.f, vortaRotYCurve.Evaluate(stuntClock), vortaRotZCurve.Evaluate(stuntClock)};
        lift = vortaPosCurve.Evaluate(stuntClock);
        break;
      case Stunt::THREE60:
        angles = {t60RotXCurve.Evaluate(stuntClock), t60RotYCurve.Evaluate(stuntClock), t60RotZCurve.Evaluate(stuntClock)};
        break;
      // Leaves angles and lift at zero, which puts the character upright at its base height.
      case Stunt::NONE:
        break;
    }
    c->SetLocalEulerAngles(angles);
    c->SetLocalPosition({c->localPosition().x, lift, c->localPosition().z});
  }
  // Stunt curves are read over a clock of 0 to 1. Resetting it here makes the next stunt start
  // from its first key.
  if (stuntClock >= 1.f) {
    stuntClock = 0.f;
    stunt = Stunt::NONE;
    playerIn = PlayerIn::Water;
  }
}

void PlayerMovement::Jump(float impulse) {
  // An impulse changes the velocity at once, so the jump does not depend on the step length.
  if (tl::Rigidbody2D* body = rb.Get()) body->AddForce(glm::vec2(transform()->up()) * impulse, tl::ForceMode2D::Impulse);
}

void PlayerMovement::OnCollisionEnter2D(const tl::Collision2D& collision) {
  if (!collision.gameObject || collision.gameObject->tag() != "Obstacle") return;
  // A second obstacle while falling must not start a second result screen.
  if (playerIn == PlayerIn::Fall) return;
  if (tl::Animator* a = anim.Get()) a->SetTrigger("Fall");
  playerIn = PlayerIn::Fall;
  // As a trigger the ground no longer holds bodies up, so the fall can carry on through it.
  if (tl::Collider2D* ground = groundCollider.Get()) ground->SetIsTrigger(true);
  // Update can take playerIn out of Fall when the ray meets new Land or Skid, and another obstacle
  // then passes the check above. This flag still keeps it to one routine.
  if (!resultPending_) {
    resultPending_ = true;
    StartRoutine(ShowResultAfterFall());
  }
}

tl::Routine PlayerMovement::ShowResultAfterFall() {
  co_await tl::WaitForSeconds(kResultDelay);
  // Looked up after the wait, since the manager may have changed during the delay.
  ScreensManager* screens = ScreensManager::instance;
  if (!screens) {
    tl::Log::Warn("PlayerMovement: ScreensManager.instance is not set; the result screen cannot follow the fall");
    co_return;
  }
  CrossFadeLoading* fade = screens->crossFadeLoader.Get();
  if (!fade) {
    screens->ShowScreen(ScreenName::ResultScreen);
    co_return;
  }
  // The callback may run after the fade object is gone, so it holds a Ref it can test instead of a
  // raw pointer. It also reads ScreensManager::instance afresh and does not capture this
  // component.
  tl::Ref<CrossFadeLoading> fadeRef(fade);
  fade->ShowLoading([fadeRef] {
    // The screen changes before the loading view is told to close, so the switch happens behind
    // it.
    if (ScreensManager::instance) ScreensManager::instance->ShowScreen(ScreenName::ResultScreen);
    if (fadeRef) fadeRef->CloseLoading();
  });
}
