/*
 * Moves the surfer through a physics body while holding it at one x. Callers push and read its
 * motion through thin forwarders, SetPosition chooses the pinned x, and BeforeStep restores that x
 * ahead of a step. CastGround works apart from the body and reports what lies under the land
 * collider. Without a body the setters do nothing and velocity reads zero.
 */
#include "game/player/rigidbody_surfer_physics.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/physics/physics_world_2d.hpp"

RigidbodySurferPhysics::RigidbodySurferPhysics(tl::Rigidbody2D* body, tl::BoxCollider2D* landCol,
                                               std::uint32_t groundMask)
    : body_(body), landCol_(landCol), groundMask_(groundMask) {
  if (!body) return;
  body->SetMass(1.f);
  body->SetGravityScale(1.f);
  body->SetDrag(0.f);
  body->SetAngularDrag(0.f);
  body->SetFixedRotation(true);
  body->SetSleepingAllowed(false);
  pinnedX_ = body->transform()->position().x;
}

glm::vec2 RigidbodySurferPhysics::velocity() const { return body_ ? body_->velocity() : glm::vec2(0.f); }

void RigidbodySurferPhysics::SetVelocity(glm::vec2 velocity) {
  if (body_) body_->SetVelocity(velocity);
}

void RigidbodySurferPhysics::SetAngularVelocity(float degreesPerSecond) {
  if (body_) body_->SetAngularVelocity(degreesPerSecond);
}

void RigidbodySurferPhysics::AddImpulse(glm::vec2 impulse) {
  if (body_) body_->AddForce(impulse, tl::ForceMode2D::Impulse);
}

void RigidbodySurferPhysics::AddForce(glm::vec2 force) {
  if (body_) body_->AddForce(force, tl::ForceMode2D::Force);
}

glm::vec2 RigidbodySurferPhysics::gravity() const { return tl::Physics2D::gravity(); }

void RigidbodySurferPhysics::SetKinematic(bool kinematic) {
  if (body_) body_->SetBodyType(kinematic ? tl::RigidbodyType2D::Kinematic : tl::RigidbodyType2D::Dynamic);
}

void RigidbodySurferPhysics::SetPosition(glm::vec2 position) {
  if (!body_) return;
  // The pin has to move with the body, or the next BeforeStep would pull it back to the old x.
  pinnedX_ = position.x;
  body_->SetPosition(position);
  glm::vec3 p = body_->transform()->position();
  body_->transform()->SetPosition({position.x, position.y, p.z});
}

// Returns the tag of the collider hit, or an empty string on a miss or when the land collider is
// gone or inactive. With a box height of 2 and a y scale of 0.5, the ray runs 0.5 + 0.4 = 0.9 down
// from the box's centre.
std::string RigidbodySurferPhysics::CastGround() {
  tl::BoxCollider2D* col = landCol_.Get();
  if (!col || !col->gameObject()->activeInHierarchy()) return "";
  tl::Transform* t = col->transform();
  glm::vec3 centre = t->TransformPoint({col->offset().x, col->offset().y, 0.f});
  const float halfHeight = 0.5f * col->size().y * std::abs(t->lossyScale().y);
  tl::RaycastHit2D hit = tl::Physics2D::Raycast({centre.x, centre.y}, {0.f, -1.f}, halfHeight + kGroundRayExtra, groundMask_);
  return hit ? hit.collider->tag() : std::string();
}

void RigidbodySurferPhysics::BeforeStep() {
  tl::Rigidbody2D* body = body_.Get();
  if (!body) return;
  glm::vec2 p = body->position();
  if (p.x != pinnedX_) body->SetPosition({pinnedX_, p.y});
  glm::vec2 v = body->velocity();
  // Horizontal speed is dropped too, since it would carry the body off the pin during the step.
  if (v.x != 0.f) body->SetVelocity({0.f, v.y});
}
