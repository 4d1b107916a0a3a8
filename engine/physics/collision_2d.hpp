#pragma once
#include <vector>

#include <glm/vec2.hpp>

namespace tl {

class Collider2D;
class Rigidbody2D;
class GameObject;

struct ContactPoint2D {
  glm::vec2 point{0.f};   ///< world units
  glm::vec2 normal{0.f};  ///< from the other collider towards this one
};

/// What a collision callback receives, seen from the receiving side: `collider` is its own,
/// `otherCollider` the one it touched.
struct Collision2D {
  Collider2D* collider = nullptr;
  Collider2D* otherCollider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  Rigidbody2D* otherRigidbody = nullptr;
  GameObject* gameObject = nullptr;  ///< the other collider's object
  glm::vec2 relativeVelocity{0.f};   ///< other's velocity minus own, world units per second
  std::vector<ContactPoint2D> contacts;
};

/// The closest hit of a ray cast; `collider` is null when nothing was hit.
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  glm::vec2 point{0.f};
  glm::vec2 normal{0.f};
  float distance = 0;  ///< world units from the origin
  float fraction = 0;  ///< of the cast distance
  explicit operator bool() const { return collider != nullptr; }
};

}  // namespace tl
