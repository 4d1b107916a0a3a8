#pragma once
#include <string>

#include <glm/vec2.hpp>

/// The physics the surfer's states act through: the body's velocity, impulses and forces, gravity,
/// and the ground ray. The game uses the Box2D body (`RigidbodySurferPhysics`); tests use a fake.
class SurferPhysics {
 public:
  virtual ~SurferPhysics() = default;
  /// World units per second.
  virtual glm::vec2 velocity() const = 0;
  virtual void SetVelocity(glm::vec2 velocity) = 0;
  virtual void SetAngularVelocity(float degreesPerSecond) = 0;
  /// Changes the velocity at once (mass 1), so code after it reads the new velocity.
  virtual void AddImpulse(glm::vec2 impulse) = 0;
  /// Acts during the next physics step.
  virtual void AddForce(glm::vec2 force) = 0;
  virtual glm::vec2 gravity() const = 0;
  virtual void SetKinematic(bool kinematic) = 0;
  /// Places the surfer (world units); the body follows.
  virtual void SetPosition(glm::vec2 position) = 0;
  /// The tag of the collider the ground ray hits ("" when it hits nothing).
  virtual std::string CastGround() = 0;
  /// Called at the top of every physics step, before the states act.
  virtual void BeforeStep() {}
};
