/*
 * Keeps a component's settings and the Box2D body they describe in step. The setters store the
 * value first and pass it on only if a body exists, so settings made before the first enable wait
 * in the fields until CreateBody applies them. Enabling creates the body once and gathers the
 * child colliders, disabling only switches it off, and destruction hands the colliders back.
 * Velocities, forces and sleep calls have no such field and do nothing without a body.
 */
#include "engine/physics/rigidbody_2d.hpp"

#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

namespace {
// Angle in radians of the local X axis as seen in the XY plane: a right vector of (0, 1, 0) gives
// pi/2. Tilt out of the plane is dropped.
float ZAngle(const Transform* t) {
  glm::vec3 right = t->TransformDirection({1, 0, 0});
  return std::atan2(right.y, right.x);
}
}  // namespace

Rigidbody2D::~Rigidbody2D() = default;

void Rigidbody2D::Describe(FieldSet<Rigidbody2D>& f) {
  // Loading goes through the setters rather than the fields, so the same entries work both before
  // the body exists and on a live one.
  f.Custom("bodyType", [](Rigidbody2D& r, const json& j, std::string&) { r.SetBodyType(static_cast<RigidbodyType2D>(j.get<int>())); return true; },
           [](const Rigidbody2D& r) { return json(static_cast<int>(r.bodyType_)); });
  f.Custom("mass", [](Rigidbody2D& r, const json& j, std::string&) { r.SetMass(j.get<float>()); return true; },
           [](const Rigidbody2D& r) { return json(r.mass_); });
  f.Custom("gravityScale", [](Rigidbody2D& r, const json& j, std::string&) { r.SetGravityScale(j.get<float>()); return true; },
           [](const Rigidbody2D& r) { return json(r.gravityScale_); });
  f.Custom("fixedRotation", [](Rigidbody2D& r, const json& j, std::string&) { r.SetFixedRotation(j.get<bool>()); return true; },
           [](const Rigidbody2D& r) { return json(r.fixedRotation_); });
  f.Custom("drag", [](Rigidbody2D& r, const json& j, std::string&) { r.SetDrag(j.get<float>()); return true; },
           [](const Rigidbody2D& r) { return json(r.drag_); });
  f.Custom("angularDrag", [](Rigidbody2D& r, const json& j, std::string&) { r.SetAngularDrag(j.get<float>()); return true; },
           [](const Rigidbody2D& r) { return json(r.angularDrag_); });
  f.Custom("sleepingAllowed", [](Rigidbody2D& r, const json& j, std::string&) { r.SetSleepingAllowed(j.get<bool>()); return true; },
           [](const Rigidbody2D& r) { return json(r.sleepingAllowed_); });
  f.Custom("continuous", [](Rigidbody2D& r, const json& j, std::string&) { r.SetContinuous(j.get<bool>()); return true; },
           [](const Rigidbody2D& r) { return json(r.continuous_); });
}
TL_REGISTER_COMPONENT(Rigidbody2D);

void Rigidbody2D::CreateBody() {
  // The body outlives a disable, so enabling again must not make a second one or register twice.
  if (body_) return;
  PhysicsWorld2D& world = PhysicsWorld2D::Get();
  glm::vec3 p = transform()->position();
  body_ = world.CreateBody(static_cast<int>(bodyType_), {p.x, p.y}, ZAngle(transform()));
  body_->SetGravityScale(gravityScale_);
  body_->SetFixedRotation(fixedRotation_);
  body_->SetLinearDamping(drag_);
  body_->SetAngularDamping(angularDrag_);
  body_->SetBullet(continuous_);
  body_->SetSleepingAllowed(sleepingAllowed_);
  // The pose the body starts with counts as already written.
  lastWrittenPosition_ = {p.x, p.y};
  lastWrittenAngle_ = ZAngle(transform());
  world.Register(this);
}

void Rigidbody2D::Awake() {}

void Rigidbody2D::OnEnable() {
  CreateBody();
  // A body kept from an earlier enable was switched off by OnDisable, and SetSimulated leaves an
  // inactive component's body alone, so the stored flag is applied here.
  body_->SetEnabled(simulated_);
  // Colliders below that were static until now join this body.
  for (Collider2D* c : gameObject()->GetComponentsInChildren<Collider2D>(true)) {
    // Colliders whose nearest body is another one, or that already belong to this one, are left as
    // they are.
    if (c->isActiveAndEnabled() && c->attachedRigidbody() == this && c->body_ != this) c->Rebuild();
  }
  // Comes after the rebuilds, because Box2D derives mass from the fixtures and ApplyMass scales
  // what it finds.
  ApplyMass();
}

void Rigidbody2D::OnDisable() {
  if (body_) body_->SetEnabled(false);  // ends its contacts
}

void Rigidbody2D::OnDestroy() {
  if (!body_) return;
  PhysicsWorld2D* world = Engine::Current().Service<PhysicsWorld2D>();
  // Collected up front because the list is needed again once the colliders have been detached.
  std::vector<Collider2D*> attached;
  for (Collider2D* c : gameObject()->GetComponentsInChildren<Collider2D>(true)) {
    if (c->body_ == this) attached.push_back(c);
  }
  // Box2D frees a body's fixtures along with it, so the colliders let go before DestroyBody.
  for (Collider2D* c : attached) c->Detach();
  if (world) {
    world->Unregister(this);
    world->DestroyBody(body_);
  }
  body_ = nullptr;
  // Colliders that stay behind become static.
  for (Collider2D* c : attached) {
    // Colliders that are being destroyed themselves must not get new fixtures.
    if (c->isActiveAndEnabled() && !c->IsDestroying()) c->Attach();
  }
}

// Replaces the mass Box2D computed from the fixtures with mass_, scaling the inertia by the same
// ratio so the shape's mass distribution is kept. Fixtures giving mass 4 and inertia 2 with mass_
// 1 end up with inertia 0.5. Without fixture mass the inertia is 0, which also avoids dividing by
// zero.
void Rigidbody2D::ApplyMass() {
  if (!body_ || bodyType_ != RigidbodyType2D::Dynamic) return;
  b2MassData md;
  body_->GetMassData(&md);
  float inertia = md.mass > 0 ? md.I * (mass_ / md.mass) : 0.f;
  md.mass = mass_;
  md.I = inertia;
  body_->SetMassData(&md);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  bodyType_ = type;
  if (!body_) return;
  body_->SetType(type == RigidbodyType2D::Dynamic ? b2_dynamicBody : type == RigidbodyType2D::Kinematic ? b2_kinematicBody : b2_staticBody);
  // Changing the type makes Box2D recompute the mass from the fixtures, which would lose mass_.
  ApplyMass();
}

void Rigidbody2D::SetMass(float kg) {
  // Zero and negative masses become 0.0001, since a dynamic body needs a positive mass.
  mass_ = kg > 0 ? kg : 0.0001f;
  ApplyMass();
}

void Rigidbody2D::SetGravityScale(float scale) {
  gravityScale_ = scale;
  if (body_) body_->SetGravityScale(scale);
}

void Rigidbody2D::SetFixedRotation(bool fixed) {
  fixedRotation_ = fixed;
  if (body_) body_->SetFixedRotation(fixed);
  // Box2D also resets the mass data when this flag changes.
  ApplyMass();
}

void Rigidbody2D::SetDrag(float drag) {
  drag_ = drag;
  if (body_) body_->SetLinearDamping(drag);
}

void Rigidbody2D::SetAngularDrag(float drag) {
  angularDrag_ = drag;
  if (body_) body_->SetAngularDamping(drag);
}

void Rigidbody2D::SetSimulated(bool simulated) {
  simulated_ = simulated;
  if (body_ && isActiveAndEnabled()) body_->SetEnabled(simulated);
}

void Rigidbody2D::SetSleepingAllowed(bool allowed) {
  sleepingAllowed_ = allowed;
  if (body_) body_->SetSleepingAllowed(allowed);
}

void Rigidbody2D::SetContinuous(bool continuous) {
  continuous_ = continuous;
  if (body_) body_->SetBullet(continuous);
}

glm::vec2 Rigidbody2D::velocity() const {
  if (!body_) return {0, 0};
  b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(glm::vec2 v) {
  if (body_) body_->SetLinearVelocity({v.x, v.y});
}

// Box2D works in radians and this interface in degrees, so both accessors convert.
float Rigidbody2D::angularVelocity() const { return body_ ? glm::degrees(body_->GetAngularVelocity()) : 0.f; }

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (body_) body_->SetAngularVelocity(glm::radians(degreesPerSecond));
}

glm::vec2 Rigidbody2D::position() const {
  if (!body_) return glm::vec2(transform()->position());
  b2Vec2 p = body_->GetPosition();
  return {p.x, p.y};
}

float Rigidbody2D::rotation() const { return body_ ? glm::degrees(body_->GetAngle()) : glm::degrees(ZAngle(transform())); }

void Rigidbody2D::SetPosition(glm::vec2 p) {
  glm::vec3 old = transform()->position();
  transform()->SetPosition({p.x, p.y, old.z});
  if (body_) {
    // Keeps the body's angle; only the position jumps.
    body_->SetTransform({p.x, p.y}, body_->GetAngle());
    // Box2D's SetTransform does not wake a sleeping body, which would otherwise hang at the new
    // place.
    body_->SetAwake(true);
  }
  lastWrittenPosition_ = p;
}

// With a 0.02 s step, a force of 10 on a 2 kg body adds 0.1 to its speed, while an impulse of 10
// adds 5 at once. Both wake the body.
void Rigidbody2D::AddForce(glm::vec2 force, ForceMode2D mode) {
  if (!body_) return;
  if (mode == ForceMode2D::Impulse) {
    body_->ApplyLinearImpulseToCenter({force.x, force.y}, true);
  } else {
    body_->ApplyForceToCenter({force.x, force.y}, true);
  }
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (!body_) return;
  if (mode == ForceMode2D::Impulse) {
    body_->ApplyAngularImpulse(torque, true);
  } else {
    body_->ApplyTorque(torque, true);
  }
}

void Rigidbody2D::WakeUp() {
  if (body_) body_->SetAwake(true);
}

void Rigidbody2D::Sleep() {
  // Putting a Box2D body to sleep also zeroes its velocities and pending forces.
  if (body_) body_->SetAwake(false);
}

}  // namespace tl
