#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.hpp"

class b2Body;

namespace tl {

class PhysicsWorld2D;
class Collider2D;
template <class T>
class FieldSet;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D { Force = 0, Impulse = 1 };

/// A 2D body simulated by the physics world. Its colliders are those on its object and its children
/// that have no body of their own. Dynamic bodies write their pose back to the transform after each
/// step; kinematic and static ones follow their transform, synced before each step.
class Rigidbody2D : public Component {
 public:
  ~Rigidbody2D() override;

  RigidbodyType2D bodyType() const { return bodyType_; }
  void SetBodyType(RigidbodyType2D type);
  bool isKinematic() const { return bodyType_ == RigidbodyType2D::Kinematic; }

  /// kg; the body's mass (colliders' densities are scaled to give it).
  float mass() const { return mass_; }
  void SetMass(float kg);
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);
  bool fixedRotation() const { return fixedRotation_; }
  void SetFixedRotation(bool fixed);
  /// Linear and angular damping (1/s).
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  /// A body that is not simulated takes part in nothing (its contacts end).
  bool simulated() const { return simulated_; }
  void SetSimulated(bool simulated);
  /// Continuous collision detection for fast bodies.
  bool continuous() const { return continuous_; }
  void SetContinuous(bool continuous);
  /// A body that may not sleep is simulated every step, however still it lies.
  bool sleepingAllowed() const { return sleepingAllowed_; }
  void SetSleepingAllowed(bool allowed);

  /// World units per second.
  glm::vec2 velocity() const;
  void SetVelocity(glm::vec2 v);
  /// Degrees per second.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  glm::vec2 position() const;
  /// Degrees around Z.
  float rotation() const;
  /// Moves the body (teleports; the transform follows).
  void SetPosition(glm::vec2 p);
  void MovePosition(glm::vec2 p) { SetPosition(p); }

  /// A force (N, applied over the next steps) or an impulse (N·s, applied at once) at the centre.
  void AddForce(glm::vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
  void WakeUp();
  void Sleep();

  b2Body* body() const { return body_; }

  static void Describe(FieldSet<Rigidbody2D>& f);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld2D;
  friend class Collider2D;
  void CreateBody();
  void ApplyMass();

  b2Body* body_ = nullptr;
  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  float mass_ = 1.f;
  float gravityScale_ = 1.f;
  bool fixedRotation_ = false;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  bool simulated_ = true;
  bool continuous_ = false;
  bool sleepingAllowed_ = true;
  glm::vec2 lastWrittenPosition_{0.f};
  float lastWrittenAngle_ = 0.f;
};

}  // namespace tl
