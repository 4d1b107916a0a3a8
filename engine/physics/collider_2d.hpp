#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.hpp"

class b2Body;
class b2Fixture;

namespace tl {

class Rigidbody2D;
class PhysicsWorld2D;
template <class T>
class FieldSet;

/// A 2D shape on an object. It belongs to the nearest Rigidbody2D on its object or above it; without
/// one it is static and follows its transform. Enabling and disabling add and remove the shape; a
/// removed shape ends its contacts (the exit callbacks follow after the next physics step).
class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool isTrigger() const { return isTrigger_; }
  /// Switches between a sensor (trigger callbacks, no response) and a solid shape, at any time.
  void SetIsTrigger(bool trigger);
  glm::vec2 offset() const { return offset_; }
  void SetOffset(glm::vec2 offset);
  float friction = 0.4f;
  float bounciness = 0.f;
  float density = 1.f;

  Rigidbody2D* attachedRigidbody() const;
  /// Whether the shape touches `other` now (as of the last step).
  bool IsTouching(const Collider2D* other) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  b2Fixture* fixture() const { return fixture_; }
  /// Rebuilds the shape (after a size, offset or body change).
  void Rebuild();

 protected:
  /// Adds the shape to `body`: this object's local point p sits at origin + R(angle)·(scale·p) in the
  /// body's frame.
  virtual b2Fixture* CreateFixture(b2Body* body, const glm::vec2& scale, const glm::vec2& origin, float angle) = 0;

  bool isTrigger_ = false;
  glm::vec2 offset_{0.f};

 private:
  friend class PhysicsWorld2D;
  friend class Rigidbody2D;
  void Attach();
  void Detach();
  b2Fixture* fixture_ = nullptr;
  b2Body* ownBody_ = nullptr;  ///< the static body of a collider without a rigidbody
  Rigidbody2D* body_ = nullptr;
  int filterLayer_ = -1;
};

class BoxCollider2D : public Collider2D {
 public:
  glm::vec2 size() const { return size_; }
  void SetSize(glm::vec2 size);
  float edgeRadius = 0.f;
  static void Describe(FieldSet<BoxCollider2D>& f);

 protected:
  b2Fixture* CreateFixture(b2Body* body, const glm::vec2& scale, const glm::vec2& origin, float angle) override;

 private:
  glm::vec2 size_{1.f, 1.f};
};

class CircleCollider2D : public Collider2D {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);
  static void Describe(FieldSet<CircleCollider2D>& f);

 protected:
  b2Fixture* CreateFixture(b2Body* body, const glm::vec2& scale, const glm::vec2& origin, float angle) override;

 private:
  float radius_ = 0.5f;
};

/// A convex polygon of 3 to 8 points (in local units); other shapes are refused with a log line.
class PolygonCollider2D : public Collider2D {
 public:
  const std::vector<glm::vec2>& points() const { return points_; }
  void SetPoints(std::vector<glm::vec2> points);
  static void Describe(FieldSet<PolygonCollider2D>& f);

 protected:
  b2Fixture* CreateFixture(b2Body* body, const glm::vec2& scale, const glm::vec2& origin, float angle) override;

 private:
  std::vector<glm::vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

/// An open chain of line segments (two or more points).
class EdgeCollider2D : public Collider2D {
 public:
  const std::vector<glm::vec2>& points() const { return points_; }
  void SetPoints(std::vector<glm::vec2> points);
  static void Describe(FieldSet<EdgeCollider2D>& f);

 protected:
  b2Fixture* CreateFixture(b2Body* body, const glm::vec2& scale, const glm::vec2& origin, float angle) override;

 private:
  std::vector<glm::vec2> points_{{-0.5f, 0.f}, {0.5f, 0.f}};
};

}  // namespace tl
