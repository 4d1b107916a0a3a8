#pragma once
#include <cstdint>

#include "engine/core/ref.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "game/player/surfer_physics.hpp"

/// The surfer on a Box2D body: mass 1, gravity scale 1, no damping, fixed rotation, never asleep,
/// and x pinned at every step because the world scrolls past a surfer that stays in place.
class RigidbodySurferPhysics : public SurferPhysics {
 public:
  static constexpr float kGroundRayExtra = 0.4f;  // world units below the land collider's bounds

  /// `body` is the surfer's; the ground ray starts at the middle of `landCol` and looks for colliders
  /// on the layers of `groundMask`.
  RigidbodySurferPhysics(tl::Rigidbody2D* body, tl::BoxCollider2D* landCol, std::uint32_t groundMask);

  glm::vec2 velocity() const override;
  void SetVelocity(glm::vec2 velocity) override;
  void SetAngularVelocity(float degreesPerSecond) override;
  void AddImpulse(glm::vec2 impulse) override;
  void AddForce(glm::vec2 force) override;
  glm::vec2 gravity() const override;
  void SetKinematic(bool kinematic) override;
  void SetPosition(glm::vec2 position) override;
  std::string CastGround() override;
  void BeforeStep() override;

 private:
  tl::Ref<tl::Rigidbody2D> body_;
  tl::Ref<tl::BoxCollider2D> landCol_;
  std::uint32_t groundMask_;
  float pinnedX_ = 0.f;
};
