/*
 * Turns collider components into Box2D fixtures. Attach picks the body, either an active
 * rigidbody's or a static one of its own, works out where the collider sits in that body's frame,
 * and lets the subclass's CreateFixture build the shape there. Detach undoes this, and a geometry
 * setter runs both through Rebuild, so a live fixture is replaced rather than edited.
 * PhysicsWorld2D must exist for a fixture to be made, and it finds the collider again through the
 * fixture's user data.
 */
#include "engine/physics/collider_2d.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <box2d/box2d.h>

#include "engine/core/game_object.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

namespace {

// World angle in radians, from -pi to pi, taken from where the local x axis points in the xy
// plane.
float ZAngle(const Transform* t) {
  glm::vec3 right = t->TransformDirection({1, 0, 0});
  return std::atan2(right.y, right.x);
}

// Takes a collider's local point into the body's frame by scaling, then rotating, then moving.
// With scale (2, 1), a quarter turn and origin (1, 0), point (1, 0) becomes (2, 0), then (0, 2),
// then (1, 2).
struct Mapping {
  glm::vec2 scale, origin;
  float angle;
  b2Vec2 operator()(glm::vec2 p) const {
    glm::vec2 s = p * scale;
    float c = std::cos(angle), n = std::sin(angle);
    return {origin.x + c * s.x - n * s.y, origin.y + n * s.x + c * s.y};
  }
};

b2Fixture* AddShape(b2Body* body, const b2Shape& shape) {
  b2FixtureDef def;
  def.shape = &shape;
  return body->CreateFixture(&def);
}

/// Twice the signed area of a polygon; zero when degenerate.
float Area2(const std::vector<b2Vec2>& pts) {
  float a = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const b2Vec2& p = pts[i];
    const b2Vec2& q = pts[(i + 1) % pts.size()];
    // Each edge adds one cross product, so counter-clockwise points give a positive sum. A unit
    // square centred on zero adds 0.5 four times, which makes 2.
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

// Fields shared by the collider types. The trigger flag and offset load through their setters and
// so reach a live fixture; friction, bounciness and density are plain values that Attach copies
// when it next builds one.
template <class D>
void DescribeCollider(FieldSet<D>& f) {
  f.Custom("isTrigger", [](D& c, const json& j, std::string&) { c.SetIsTrigger(j.get<bool>()); return true; },
           [](const D& c) { return json(c.isTrigger()); });
  f.Custom("offset", [](D& c, const json& j, std::string&) { c.SetOffset(j.get<glm::vec2>()); return true; },
           [](const D& c) { return json(c.offset()); });
  f.Custom("friction", [](D& c, const json& j, std::string&) { c.friction = j.get<float>(); return true; },
           [](const D& c) { return json(c.friction); });
  f.Custom("bounciness", [](D& c, const json& j, std::string&) { c.bounciness = j.get<float>(); return true; },
           [](const D& c) { return json(c.bounciness); });
  f.Custom("density", [](D& c, const json& j, std::string&) { c.density = j.get<float>(); return true; },
           [](const D& c) { return json(c.density); });
}

}  // namespace

Collider2D::~Collider2D() = default;

Rigidbody2D* Collider2D::attachedRigidbody() const { return gameObject()->GetComponentInParent<Rigidbody2D>(); }

void Collider2D::SetIsTrigger(bool trigger) {
  isTrigger_ = trigger;
  // Without a fixture the flag is only stored, and Attach applies it later.
  if (!fixture_ || fixture_->IsSensor() == trigger) return;
  fixture_->SetSensor(trigger);
  // Bodies resting on the shape must notice it changed.
  b2Body* body = fixture_->GetBody();
  body->SetAwake(true);
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) e->other->SetAwake(true);
}

void Collider2D::SetOffset(glm::vec2 offset) {
  offset_ = offset;
  Rebuild();
}

// Looks the pair up in both orders, since Box2D decides which collider comes first. The answer is
// false when there is no physics world.
bool Collider2D::IsTouching(const Collider2D* other) const {
  PhysicsWorld2D* w = Engine::Current().Service<PhysicsWorld2D>();
  if (!w) return false;
  for (auto& p : w->touching()) {
    if ((p.a.Get() == this && p.b.Get() == other) || (p.b.Get() == this && p.a.Get() == other)) return true;
  }
  return false;
}

void Collider2D::OnEnable() { Attach(); }
void Collider2D::OnDisable() { Detach(); }
void Collider2D::OnDestroy() { Detach(); }

void Collider2D::Rebuild() {
  // A disabled collider only keeps its new values; OnEnable builds the shape from them.
  if (!isActiveAndEnabled()) return;
  Detach();
  Attach();
}

void Collider2D::Attach() {
  if (fixture_) return;
  PhysicsWorld2D& world = PhysicsWorld2D::Get();
  Rigidbody2D* rb = attachedRigidbody();
  // A disabled rigidbody counts as none, so the collider falls back to a static body of its own.
  if (rb && !rb->isActiveAndEnabled()) rb = nullptr;
  glm::vec3 scale3 = transform()->lossyScale();
  glm::vec2 scale{scale3.x, scale3.y};
  b2Body* body = nullptr;
  glm::vec2 origin{0.f};
  float angle = 0;
  if (rb) {
    rb->CreateBody();
    body = rb->body_;
    glm::vec3 cp = transform()->position();
    glm::vec3 bp = rb->transform()->position();
    float ba = ZAngle(rb->transform());
    // The world offset is turned back by the body's angle to express it in the body's frame. With
    // the body at (1, 0) turned a quarter turn and the collider at (1, 2), d is (0, 2) and origin
    // becomes (2, 0).
    glm::vec2 d{cp.x - bp.x, cp.y - bp.y};
    float c = std::cos(-ba), s = std::sin(-ba);
    origin = {c * d.x - s * d.y, s * d.x + c * d.y};
    angle = ZAngle(transform()) - ba;
    body_ = rb;
  } else {
    glm::vec3 p = transform()->position();
    // Type 2 makes a static body. It stands at the collider's own transform, so origin and angle
    // stay zero.
    ownBody_ = world.CreateBody(2, {p.x, p.y}, ZAngle(transform()));
    body = ownBody_;
    world.RegisterStatic(this);
    body_ = nullptr;
  }
  fixture_ = CreateFixture(body, scale, origin, angle);
  // The subclass refused a degenerate shape. The static body goes too, and everything is left null
  // so that a later Rebuild can try again.
  if (!fixture_) {
    if (ownBody_) {
      world.UnregisterStatic(this);
      world.DestroyBody(ownBody_);
      ownBody_ = nullptr;
    }
    body_ = nullptr;
    return;
  }
  fixture_->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
  fixture_->SetSensor(isTrigger_);
  fixture_->SetFriction(friction);
  fixture_->SetRestitution(bounciness);
  fixture_->SetDensity(density);
  // Remembered so that the world refilters this fixture only after the object's layer changes.
  filterLayer_ = gameObject()->layer();
  // SetDensity does not update the body's mass by itself. The rigidbody applies its own mass after
  // this, as the reset would overwrite it.
  body->ResetMassData();
  if (rb) rb->ApplyMass();
}

void Collider2D::Detach() {
  // With no engine or world left, Detach only forgets its pointers and destroys nothing.
  PhysicsWorld2D* world = Engine::TryCurrent() ? Engine::Current().Service<PhysicsWorld2D>() : nullptr;
  if (fixture_ && world) {
    // Read before the fixture is destroyed, because the fixture cannot be used afterwards.
    b2Body* body = fixture_->GetBody();
    world->DestroyFixture(fixture_);  // touching pairs end; their exits follow the next step
    // The mass is recomputed only while the rigidbody still owns the body this fixture was on.
    if (body_ && body_->body_ == body) {
      body->ResetMassData();
      body_->ApplyMass();
    }
  }
  fixture_ = nullptr;
  if (ownBody_ && world) {
    world->UnregisterStatic(this);
    world->DestroyBody(ownBody_);
  }
  ownBody_ = nullptr;
  body_ = nullptr;
}

void BoxCollider2D::SetSize(glm::vec2 size) {
  size_ = size;
  Rebuild();
}

b2Fixture* BoxCollider2D::CreateFixture(b2Body* body, const glm::vec2& scale, const glm::vec2& origin, float angle) {
  Mapping map{scale, origin, angle};
  glm::vec2 h = size_ * 0.5f;
  std::vector<b2Vec2> pts{map(offset_ + glm::vec2(-h.x, -h.y)), map(offset_ + glm::vec2(h.x, -h.y)),
                          map(offset_ + glm::vec2(h.x, h.y)), map(offset_ + glm::vec2(-h.x, h.y))};
  // A zero size or scale flattens the box, which Box2D polygons cannot represent. The absolute
  // value matters because a mirrored scale such as (-1, 1) reverses the winding and makes the area
  // negative.
  if (std::abs(Area2(pts)) < 1e-6f) return nullptr;
  b2PolygonShape shape;
  shape.Set(pts.data(), 4);
  // A positive edgeRadius replaces Box2D's default polygon skin; it is used as given, without the
  // transform's scale.
  shape.m_radius = edgeRadius > 0 ? edgeRadius : b2_polygonRadius;
  return AddShape(body, shape);
}

void BoxCollider2D::Describe(FieldSet<BoxCollider2D>& f) {
  DescribeCollider(f);
  f.Custom("size", [](BoxCollider2D& c, const json& j, std::string&) { c.SetSize(j.get<glm::vec2>()); return true; },
           [](const BoxCollider2D& c) { return json(c.size()); });
  f.Field("edgeRadius", &BoxCollider2D::edgeRadius);
}
TL_REGISTER_COMPONENT(BoxCollider2D);

void CircleCollider2D::SetRadius(float r) {
  radius_ = r;
  Rebuild();
}

b2Fixture* CircleCollider2D::CreateFixture(b2Body* body, const glm::vec2& scale, const glm::vec2& origin, float angle) {
  Mapping map{scale, origin, angle};
  // A circle cannot become an ellipse, so the larger axis wins: radius 0.5 with scale (2, -3)
  // gives 1.5.
  float r = radius_ * std::max(std::abs(scale.x), std::abs(scale.y));
  if (r <= 0) return nullptr;
  b2CircleShape shape;
  shape.m_p = map(offset_);
  shape.m_radius = r;
  return AddShape(body, shape);
}

void CircleCollider2D::Describe(FieldSet<CircleCollider2D>& f) {
  DescribeCollider(f);
  f.Custom("radius", [](CircleCollider2D& c, const json& j, std::string&) { c.SetRadius(j.get<float>()); return true; },
           [](const CircleCollider2D& c) { return json(c.radius()); });
}
TL_REGISTER_COMPONENT(CircleCollider2D);

void PolygonCollider2D::SetPoints(std::vector<glm::vec2> points) {
  points_ = std::move(points);
  Rebuild();
}

b2Fixture* PolygonCollider2D::CreateFixture(b2Body* body, const glm::vec2& scale, const glm::vec2& origin, float angle) {
  Mapping map{scale, origin, angle};
  if (points_.size() < 3 || points_.size() > static_cast<std::size_t>(b2_maxPolygonVertices)) {
    std::fprintf(stderr, "PolygonCollider2D on \"%s\": %zu points (3 to %d are supported)\n", gameObject()->name().c_str(),
                 points_.size(), b2_maxPolygonVertices);
    return nullptr;
  }
  std::vector<b2Vec2> pts;
  for (auto& p : points_) pts.push_back(map(p + offset_));
  // Tested after mapping, so a zero scale is caught as well as points on one line.
  if (std::abs(Area2(pts)) < 1e-6f) {
    std::fprintf(stderr, "PolygonCollider2D on \"%s\": the points enclose no area\n", gameObject()->name().c_str());
    return nullptr;
  }
  b2PolygonShape shape;
  // Set builds a convex hull, so the points may run in either direction.
  shape.Set(pts.data(), static_cast<int32>(pts.size()));
  return AddShape(body, shape);
}

void PolygonCollider2D::Describe(FieldSet<PolygonCollider2D>& f) {
  DescribeCollider(f);
  f.Custom("points", [](PolygonCollider2D& c, const json& j, std::string&) { c.SetPoints(j.get<std::vector<glm::vec2>>()); return true; },
           [](const PolygonCollider2D& c) { return json(c.points()); });
}
TL_REGISTER_COMPONENT(PolygonCollider2D);

void EdgeCollider2D::SetPoints(std::vector<glm::vec2> points) {
  points_ = std::move(points);
  Rebuild();
}

b2Fixture* EdgeCollider2D::CreateFixture(b2Body* body, const glm::vec2& scale, const glm::vec2& origin, float angle) {
  Mapping map{scale, origin, angle};
  std::vector<b2Vec2> pts;
  for (auto& p : points_) {
    b2Vec2 q = map(p + offset_);
    // Box2D refuses points closer than its slop.
    if (!pts.empty() && b2DistanceSquared(pts.back(), q) < b2_linearSlop * b2_linearSlop) continue;
    // The distance is measured from the last point kept, so a run of tiny steps is thinned out
    // instead of vanishing entirely.
    pts.push_back(q);
  }
  if (pts.size() < 2) return nullptr;
  if (pts.size() == 2) {
    b2EdgeShape edge;
    edge.SetTwoSided(pts[0], pts[1]);
    return AddShape(body, edge);
  }
  b2ChainShape chain;
  // Ghost points extend the first and last segments in a straight line, so the open ends add no
  // corner. A chain starting (0, 0), (1, 0) gets (-1, 0) before it.
  b2Vec2 before = pts[0] + (pts[0] - pts[1]);
  b2Vec2 after = pts.back() + (pts.back() - pts[pts.size() - 2]);
  chain.CreateChain(pts.data(), static_cast<int32>(pts.size()), before, after);
  return AddShape(body, chain);
}

void EdgeCollider2D::Describe(FieldSet<EdgeCollider2D>& f) {
  DescribeCollider(f);
  f.Custom("points", [](EdgeCollider2D& c, const json& j, std::string&) { c.SetPoints(j.get<std::vector<glm::vec2>>()); return true; },
           [](const EdgeCollider2D& c) { return json(c.points()); });
}
TL_REGISTER_COMPONENT(EdgeCollider2D);

}  // namespace tl
