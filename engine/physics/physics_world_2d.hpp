#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/ref.hpp"
#include "engine/physics/collision_2d.hpp"

class b2World;
class b2Body;
class b2Fixture;

namespace tl {

class Collider2D;
class Rigidbody2D;

/// The 2D physics world of an engine (Box2D). Steps once per fixed step (0.02 s of game time), after
/// the FixedUpdate hooks. Contacts are queued during the step and dispatched after it to the
/// components of each collider's object and of its body's object: enter and exit once per begin
/// and end, stay once per step while touching. Callbacks may change the world freely.
class PhysicsWorld2D : public System {
 public:
  static constexpr int kVelocityIterations = 8;
  static constexpr int kPositionIterations = 3;
  static constexpr int kLayerCount = 32;

  PhysicsWorld2D();
  ~PhysicsWorld2D() override;

  /// The world of the current engine, created on first use.
  static PhysicsWorld2D& Get();

  int order() const override { return -100; }
  void FixedStep(float dt) override;

  glm::vec2 gravity() const;
  void SetGravity(glm::vec2 g);

  /// Layers a and b do not collide when ignored (both orders).
  /// Takes effect for new contacts; touching pairs are filtered again after a layer change.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;
  std::uint32_t CollisionMaskOf(int layer) const;
  bool queriesHitTriggers = true;

  /// The closest collider the ray meets within `distance` whose object's layer is in `layerMask`.
  RaycastHit2D Raycast(glm::vec2 origin, glm::vec2 direction, float distance, std::uint32_t layerMask = 0xFFFFFFFFu);
  /// Every collider overlapping the circle (bounding-box test, then exact).
  std::vector<Collider2D*> OverlapCircleAll(glm::vec2 centre, float radius, std::uint32_t layerMask = 0xFFFFFFFFu);

  b2World& world() { return *world_; }
  bool stepping() const { return stepping_; }

  // Called by the components.
  b2Body* CreateBody(int type, glm::vec2 position, float angleRadians);
  void DestroyBody(b2Body* body);
  void DestroyFixture(b2Fixture* fixture);
  void QueueEnd(Collider2D* a, Collider2D* b);
  void Register(Rigidbody2D* body);
  void Unregister(Rigidbody2D* body);
  void RegisterStatic(Collider2D* collider);
  void UnregisterStatic(Collider2D* collider);

  struct Pair {
    Ref<Collider2D> a, b;
    bool trigger;
    friend bool operator==(const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }
  };
  const std::vector<Pair>& touching() const { return touching_; }

 private:
  class Listener;
  class Filter;
  void SyncBeforeStep();
  void WriteBackAfterStep();
  void Dispatch();
  void Send(Collider2D* self, Collider2D* other, bool trigger, int phase);

  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<Filter> filter_;
  std::array<std::uint32_t, kLayerCount> masks_;
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Collider2D*> statics_;
  std::vector<Pair> touching_;
  std::vector<Pair> begun_, ended_;
  bool stepping_ = false;
};

/// The physics queries and settings as game code calls them.
struct Physics2D {
  static glm::vec2 gravity() { return PhysicsWorld2D::Get().gravity(); }
  static void SetGravity(glm::vec2 g) { PhysicsWorld2D::Get().SetGravity(g); }
  static RaycastHit2D Raycast(glm::vec2 origin, glm::vec2 direction, float distance = 1e6f,
                              std::uint32_t layerMask = 0xFFFFFFFFu) {
    return PhysicsWorld2D::Get().Raycast(origin, direction, distance, layerMask);
  }
  static void IgnoreLayerCollision(int a, int b, bool ignore = true) { PhysicsWorld2D::Get().IgnoreLayerCollision(a, b, ignore); }
};

}  // namespace tl
