/*
 * Runs the Box2D world in fixed steps and turns its contacts into component callbacks. Each step
 * copies transforms into bodies, simulates, copies the results back and then dispatches events.
 * During the simulation the listener only fills begun_ and ended_; Dispatch later drains them and
 * keeps touching_ as the list of pairs in contact. Bodies and static colliders are reached through
 * registered raw pointers, so they must unregister before they go away. Ray and circle queries
 * read the same world directly.
 */
#include "engine/physics/physics_world_2d.hpp"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"

namespace tl {

namespace {
// Reads the pointer that Collider2D::Attach stored; null for a fixture that carries none.
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
}  // namespace

/// Box2D reports begins and ends during the step; they are only recorded here.
class PhysicsWorld2D::Listener : public b2ContactListener {
 public:
  explicit Listener(PhysicsWorld2D& w) : w_(w) {}
  void BeginContact(b2Contact* contact) override {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) return;
    // One sensor is enough to make the pair a trigger pair. The flag is kept with the pair, so its
    // later stay and exit use the same kind of callback.
    bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    w_.begun_.push_back({a, b, trigger});
  }
  // Box2D also calls this when a touching fixture or body is destroyed, so ends can be queued
  // between steps; they wait for the next Dispatch.
  void EndContact(b2Contact* contact) override {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a && b) w_.QueueEnd(a, b);
  }

 private:
  PhysicsWorld2D& w_;
};

/// The layer collision matrix decides which shapes meet (all 32 layers, unlike Box2D's 16 bits).
class PhysicsWorld2D::Filter : public b2ContactFilter {
 public:
  explicit Filter(PhysicsWorld2D& w) : w_(w) {}
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    Collider2D* ca = ColliderOf(a);
    Collider2D* cb = ColliderOf(b);
    if (!ca || !cb) return true;
    int la = ca->gameObject()->layer(), lb = cb->gameObject()->layer();
    // Layers outside the matrix have no row and collide with everything.
    if (la < 0 || lb < 0 || la >= kLayerCount || lb >= kLayerCount) return true;
    // One lookup is enough because IgnoreLayerCollision keeps the matrix symmetric.
    return (w_.masks_[la] & (1u << lb)) != 0;
  }

 private:
  PhysicsWorld2D& w_;
};

PhysicsWorld2D::PhysicsWorld2D()
    : world_(std::make_unique<b2World>(b2Vec2(0.f, -9.81f))),
      listener_(std::make_unique<Listener>(*this)),
      filter_(std::make_unique<Filter>(*this)) {
  // Every layer meets every other until told otherwise.
  masks_.fill(0xFFFFFFFFu);
  world_->SetContactListener(listener_.get());
  world_->SetContactFilter(filter_.get());
}

PhysicsWorld2D::~PhysicsWorld2D() {
  // The bodies die with world_, so their owners' pointers are cleared first and cannot dangle.
  for (Rigidbody2D* b : bodies_) b->body_ = nullptr;
  for (Collider2D* c : statics_) c->ownBody_ = nullptr;
  world_->SetContactListener(nullptr);
  world_->SetContactFilter(nullptr);
}

PhysicsWorld2D& PhysicsWorld2D::Get() { return Engine::Current().EnsureModule<PhysicsWorld2D>(); }

glm::vec2 PhysicsWorld2D::gravity() const {
  b2Vec2 g = world_->GetGravity();
  return {g.x, g.y};
}
void PhysicsWorld2D::SetGravity(glm::vec2 g) { world_->SetGravity({g.x, g.y}); }

void PhysicsWorld2D::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
  // Writes one direction; both are needed so the filter's answer does not depend on fixture order.
  // Ignoring layers 2 and 5 clears bit 5 in row 2 and bit 2 in row 5.
  auto set = [&](int x, int y) {
    if (ignore) {
      masks_[x] &= ~(1u << y);
    } else {
      masks_[x] |= (1u << y);
    }
  };
  set(a, b);
  set(b, a);
}

bool PhysicsWorld2D::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
  return (masks_[a] & (1u << b)) == 0;
}

std::uint32_t PhysicsWorld2D::CollisionMaskOf(int layer) const {
  return layer >= 0 && layer < kLayerCount ? masks_[layer] : 0xFFFFFFFFu;
}

// Type 0 is dynamic, 1 is kinematic and any other value is static. The call must not come during a
// step, when Box2D's world is locked.
b2Body* PhysicsWorld2D::CreateBody(int type, glm::vec2 position, float angleRadians) {
  b2BodyDef def;
  def.type = type == 0 ? b2_dynamicBody : type == 1 ? b2_kinematicBody : b2_staticBody;
  def.position.Set(position.x, position.y);
  def.angle = angleRadians;
  return world_->CreateBody(&def);
}

void PhysicsWorld2D::DestroyBody(b2Body* body) {
  if (body) world_->DestroyBody(body);  // ends its contacts through the listener
}

void PhysicsWorld2D::DestroyFixture(b2Fixture* fixture) {
  if (fixture) fixture->GetBody()->DestroyFixture(fixture);
}

// Moves a touching pair to ended_. The stored pair is reused, so its order and trigger flag match
// those its enter was sent with.
void PhysicsWorld2D::QueueEnd(Collider2D* a, Collider2D* b) {
  auto it = std::find_if(touching_.begin(), touching_.end(), [&](const Pair& p) {
    return (p.a.Get() == a && p.b.Get() == b) || (p.a.Get() == b && p.b.Get() == a);
  });
  if (it != touching_.end()) {
    ended_.push_back(*it);
    touching_.erase(it);
    return;
  }
  // Began and ended within one step: still reported once each.
  auto b2 = std::find_if(begun_.begin(), begun_.end(), [&](const Pair& p) {
    return (p.a.Get() == a && p.b.Get() == b) || (p.a.Get() == b && p.b.Get() == a);
  });
  // The pair stays in begun_ too, which is how Dispatch knows to send both an enter and an exit.
  if (b2 != begun_.end()) ended_.push_back(*b2);
}

void PhysicsWorld2D::Register(Rigidbody2D* body) {
  if (std::find(bodies_.begin(), bodies_.end(), body) == bodies_.end()) bodies_.push_back(body);
}
void PhysicsWorld2D::Unregister(Rigidbody2D* body) { std::erase(bodies_, body); }
void PhysicsWorld2D::RegisterStatic(Collider2D* c) {
  if (std::find(statics_.begin(), statics_.end(), c) == statics_.end()) statics_.push_back(c);
}
void PhysicsWorld2D::UnregisterStatic(Collider2D* c) { std::erase(statics_, c); }

namespace {
float ZAngleRadians(const Transform* t) {
  glm::vec3 right = t->TransformDirection({1, 0, 0});
  return std::atan2(right.y, right.x);
}
}  // namespace

void PhysicsWorld2D::SyncBeforeStep() {
  for (Rigidbody2D* rb : bodies_) {
    b2Body* body = rb->body_;
    if (!body) continue;
    glm::vec3 p = rb->transform()->position();
    float angle = ZAngleRadians(rb->transform());
    // Compared with what the last write-back stored, so a difference means that something other
    // than the simulation moved the object.
    bool movedByTransform = glm::vec2(p) != rb->lastWrittenPosition_ || angle != rb->lastWrittenAngle_;
    // A dynamic body is overruled only after such a move; kinematic and static bodies follow their
    // transform at every step.
    if (rb->bodyType_ != RigidbodyType2D::Dynamic || movedByTransform) {
      if (body->GetPosition().x != p.x || body->GetPosition().y != p.y || body->GetAngle() != angle) {
        body->SetTransform({p.x, p.y}, angle);
        // SetTransform does not wake a sleeping body, which would otherwise hang where it was put.
        body->SetAwake(true);
      }
    }
  }
  for (Collider2D* c : statics_) {
    b2Body* body = c->ownBody_;
    if (!body) continue;
    glm::vec3 p = c->transform()->position();
    float angle = ZAngleRadians(c->transform());
    if (body->GetPosition().x != p.x || body->GetPosition().y != p.y || body->GetAngle() != angle) {
      body->SetTransform({p.x, p.y}, angle);
    }
  }
  // A layer change since the last step makes Box2D ask the filter again.
  auto refilter = [&](Collider2D* c) {
    if (!c->fixture_ || c->filterLayer_ == c->gameObject()->layer()) return;
    // Stored before refiltering, so the next step skips this collider unless its layer changes
    // again.
    c->filterLayer_ = c->gameObject()->layer();
    c->fixture_->Refilter();
  };
  for (Rigidbody2D* rb : bodies_) {
    for (Collider2D* c : rb->gameObject()->GetComponentsInChildren<Collider2D>(true)) refilter(c);
  }
  for (Collider2D* c : statics_) refilter(c);
}

void PhysicsWorld2D::WriteBackAfterStep() {
  for (Rigidbody2D* rb : bodies_) {
    b2Body* body = rb->body_;
    // The simulation does not move static bodies, so their transforms have nothing to receive.
    if (!body || rb->bodyType_ == RigidbodyType2D::Static) continue;
    Transform* t = rb->transform();
    glm::vec3 old = t->position();
    b2Vec2 p = body->GetPosition();
    // Physics knows only x and y, so the object's depth is carried over.
    t->SetPosition({p.x, p.y, old.z});
    // With fixed rotation the transform's angle is left alone. Otherwise only z is replaced,
    // converted from Box2D's radians to degrees.
    if (!rb->fixedRotation_) {
      glm::vec3 e = t->eulerAngles();
      t->SetEulerAngles({e.x, e.y, glm::degrees(body->GetAngle())});
    }
    rb->lastWrittenPosition_ = {p.x, p.y};
    // Read back from the transform instead of the body, so that rounding in the degree conversion
    // does not look like a move at the next sync.
    rb->lastWrittenAngle_ = ZAngleRadians(t);
  }
}

// The order matters: callbacks come last so that they see updated transforms and may create or
// destroy bodies, which Box2D forbids while Step is running.
void PhysicsWorld2D::FixedStep(float dt) {
  SyncBeforeStep();
  stepping_ = true;
  world_->Step(dt, kVelocityIterations, kPositionIterations);
  stepping_ = false;
  WriteBackAfterStep();
  Dispatch();
}

// Tells one side of a pair about the other; phase 0 is enter, 1 is stay and 2 is exit. Dispatch
// calls it twice per pair with the sides swapped. A side that no longer exists arrives as null and
// ends the call.
void PhysicsWorld2D::Send(Collider2D* self, Collider2D* other, bool trigger, int phase) {
  if (!self || !other) return;
  GameObject* selfObject = self->gameObject();
  Rigidbody2D* rb = self->attachedRigidbody();
  std::vector<GameObject*> targets{selfObject};
  // The rigidbody's object hears about its child colliders too, but not twice when both are the
  // same object.
  if (rb && rb->gameObject() != selfObject) targets.push_back(rb->gameObject());
  Collision2D collision;
  if (!trigger) {
    collision.collider = self;
    collision.otherCollider = other;
    collision.rigidbody = rb;
    collision.otherRigidbody = other->attachedRigidbody();
    collision.gameObject = other->gameObject();
    glm::vec2 va = rb ? rb->velocity() : glm::vec2(0.f);
    glm::vec2 vb = collision.otherRigidbody ? collision.otherRigidbody->velocity() : glm::vec2(0.f);
    collision.relativeVelocity = vb - va;
    if (self->fixture_ && other->fixture_) {
      // The list covers the whole body, so contacts of its other fixtures must be skipped. When no
      // matching contact is touching, the contact list stays empty.
      for (b2ContactEdge* e = self->fixture_->GetBody()->GetContactList(); e; e = e->next) {
        b2Contact* c = e->contact;
        bool match = (c->GetFixtureA() == self->fixture_ && c->GetFixtureB() == other->fixture_) ||
                     (c->GetFixtureB() == self->fixture_ && c->GetFixtureA() == other->fixture_);
        if (!match || !c->IsTouching()) continue;
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        // The callback wants the normal pointing at its own collider. If self is A and lies below
        // B, Box2D's (0, 1) becomes (0, -1).
        float sign = c->GetFixtureA() == self->fixture_ ? -1.f : 1.f;  // normal points A → B
        for (int i = 0; i < c->GetManifold()->pointCount; ++i) {
          collision.contacts.push_back({{wm.points[i].x, wm.points[i].y}, {sign * wm.normal.x, sign * wm.normal.y}});
        }
      }
    }
  }
  for (GameObject* target : targets) {
    // Callbacks may add components, so the loop walks a copy of the pointers and not the live
    // list.
    std::vector<Component*> comps;
    for (auto& c : target->components()) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!c->isActiveAndEnabled() || c->IsDestroying()) continue;
      if (trigger) {
        if (phase == 0) c->OnTriggerEnter2D(other);
        if (phase == 1) c->OnTriggerStay2D(other);
        if (phase == 2) c->OnTriggerExit2D(other);
      } else {
        if (phase == 0) c->OnCollisionEnter2D(collision);
        if (phase == 1) c->OnCollisionStay2D(collision);
        if (phase == 2) c->OnCollisionExit2D(collision);
      }
    }
  }
}

void PhysicsWorld2D::Dispatch() {
  // The lists are taken over first, so an end caused by a callback, such as disabling a collider,
  // lands in a fresh list for the next step.
  auto begun = std::move(begun_);
  begun_.clear();
  auto ended = std::move(ended_);
  ended_.clear();
  std::vector<Pair> entered;
  for (Pair& p : begun) {
    bool alsoEnded = std::find(ended.begin(), ended.end(), p) != ended.end();
    // A pair that began and ended in the same step gets its enter and exit but never a stay.
    if (!alsoEnded) touching_.push_back(p);
    entered.push_back(p);
  }
  // Stays are for pairs that were touching before this step and still are.
  std::vector<Pair> stays;
  // Collected before anything is sent, because callbacks can erase from touching_ through
  // QueueEnd.
  for (Pair& p : touching_) {
    if (std::find(entered.begin(), entered.end(), p) == entered.end()) stays.push_back(p);
  }
  for (Pair& p : entered) {
    Send(p.a.Get(), p.b.Get(), p.trigger, 0);
    Send(p.b.Get(), p.a.Get(), p.trigger, 0);
  }
  for (Pair& p : stays) {
    Send(p.a.Get(), p.b.Get(), p.trigger, 1);
    Send(p.b.Get(), p.a.Get(), p.trigger, 1);
  }
  for (Pair& p : ended) {
    Send(p.a.Get(), p.b.Get(), p.trigger, 2);
    Send(p.b.Get(), p.a.Get(), p.trigger, 2);
  }
  // Drops pairs that have lost a collider, since no end lookup could match them any more.
  std::erase_if(touching_, [](const Pair& p) { return !p.a || !p.b; });
}

RaycastHit2D PhysicsWorld2D::Raycast(glm::vec2 origin, glm::vec2 direction, float distance, std::uint32_t layerMask) {
  RaycastHit2D best;
  float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  // A zero direction cannot be normalised, and a ray without length hits nothing; both return an
  // empty hit.
  if (len <= 0 || distance <= 0) return best;
  // Unit length makes distance count in world units. Direction (3, 4) becomes (0.6, 0.8); with
  // distance 10 the ray ends at origin + (6, 8), and a hit at fraction 0.5 is 5 units away.
  glm::vec2 dir = direction / len;
  struct Callback : b2RayCastCallback {
    std::uint32_t mask;
    bool hitTriggers;
    RaycastHit2D* best;
    float distance;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
      Collider2D* c = ColliderOf(f);
      // Returning -1 tells Box2D to ignore this fixture and continue with the ray unchanged.
      if (!c || !c->isActiveAndEnabled()) return -1.f;
      if (f->IsSensor() && !hitTriggers) return -1.f;
      int layer = c->gameObject()->layer();
      // The range test comes first because shifting by a negative count or by 32 is undefined.
      if (layer < 0 || layer >= 32 || (mask & (1u << layer)) == 0) return -1.f;
      best->collider = c;
      best->rigidbody = c->attachedRigidbody();
      best->point = {point.x, point.y};
      best->normal = {normal.x, normal.y};
      best->fraction = fraction;
      best->distance = fraction * distance;
      return fraction;  // clip the ray: only closer hits are reported from here on
    }
  } cb;
  cb.mask = layerMask;
  cb.hitTriggers = queriesHitTriggers;
  cb.best = &best;
  cb.distance = distance;
  glm::vec2 end = origin + dir * distance;
  world_->RayCast(&cb, {origin.x, origin.y}, {end.x, end.y});
  return best;
}

// Works in two passes: a box query gathers candidates cheaply, then an exact shape test and the
// layer mask decide. The result holds each collider once, in no particular order.
std::vector<Collider2D*> PhysicsWorld2D::OverlapCircleAll(glm::vec2 centre, float radius, std::uint32_t layerMask) {
  struct Query : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
      found.push_back(f);
      return true;
    }
  } q;
  b2AABB box;
  box.lowerBound.Set(centre.x - radius, centre.y - radius);
  box.upperBound.Set(centre.x + radius, centre.y + radius);
  // The box has corners outside the circle and Box2D pads its stored bounds, so a candidate here
  // may not overlap at all.
  world_->QueryAABB(&q, box);
  b2CircleShape circle;
  circle.m_radius = radius;
  b2Transform at(b2Vec2(centre.x, centre.y), b2Rot(0));
  std::vector<Collider2D*> out;
  for (b2Fixture* f : q.found) {
    Collider2D* c = ColliderOf(f);
    if (!c || !c->isActiveAndEnabled()) continue;
    int layer = c->gameObject()->layer();
    if (layer < 0 || layer >= 32 || (layerMask & (1u << layer)) == 0) continue;
    bool overlap = false;
    // A chain has one child per segment, and touching any of them is enough.
    for (int child = 0; child < f->GetShape()->GetChildCount() && !overlap; ++child) {
      overlap = b2TestOverlap(f->GetShape(), child, &circle, 0, f->GetBody()->GetTransform(), at);
    }
    // The box query can report a chain once per segment, so repeats are dropped here.
    if (overlap && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
  return out;
}

}  // namespace tl
