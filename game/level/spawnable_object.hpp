#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/level_types.hpp"
#include "game/common/pickup_types.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/level/level_tables.hpp"
class CoinSlot;
class LevelDataManager;
class SpawnObjects;

/// A level part laid by the spawner. It scrolls toward the surfer at the player's speed (held while
/// the world waits, unless it already reached the spawn start), tells the spawner its kind when it
/// comes into view, carries at most one power-up or collectable, shows a coin group when the magnet
/// is taken, and releases itself once its end is 30 units behind the level pivot.
class SpawnableObject : public tl::Component {
 public:
  static constexpr float kReleaseBehind = 30.000002f;  // world units, the float just above 30
  static constexpr float kInViewDistance = 3.f;        // world units from the spawn start
  static constexpr float kMagnetCoinsAhead = 2.f;      // world units past the pivot

  SpawnObjectType currentSpawnType = SpawnObjectType::DEFAULT;
  tl::Ref<tl::Transform> endTrans;
  std::vector<tl::Ref<tl::GameObject>> magnetCoinsGOArray;
  std::vector<tl::Ref<tl::Transform>> powerUpTransArray;

  float speedVal = 0.f;
  glm::vec2 itemInWorldDir{0.f}, lvlToItemDir{0.f};
  PowerUpObjectStruct currentPowerUpVal;
  CollectableObjectStruct currentCollectVal;
  bool isInsideView = false;

  static void Describe(tl::FieldSet<SpawnableObject>& f) { DescribePart(f); }
  /// The part fields, for the parts that derive from this one.
  template <class T>
  static void DescribePart(tl::FieldSet<T>& f) {
    f.template Field<SpawnObjectType>("currentSpawnType", &SpawnableObject::currentSpawnType)
        .template Ref<tl::Transform>("endTrans", &SpawnableObject::endTrans)
        .template Refs<tl::GameObject>("magnetCoinsGOArray", &SpawnableObject::magnetCoinsGOArray)
        .template Refs<tl::Transform>("powerUpTransArray", &SpawnableObject::powerUpTransArray);
  }
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  tl::Transform* GetEndTrans() const;
  glm::vec3 GetEndPosition() const;
  /// Releases the part (subclasses add their own objects first).
  virtual void Finish();
  virtual void OnUpdate(float playerSpeed);
  virtual void movePlatform(float playerSpeed);
  /// Releases the part once its end is more than 30 units behind the level pivot.
  virtual void calculateToResetPlatform();
  void OnPowerUpCollected(PowerUpType type);

  tl::GameObject* placedPickup() const { return pickup_.Get(); }

 protected:
  /// Where the parts measure from: the level pivot.
  static glm::vec3 PivotPosition();
  static SpawnObjects* Spawner();
  bool finished_ = false;

 private:
  void PlacePickup();
  tl::Routine FlyBoardCheck();

  tl::Ref<tl::GameObject> pickup_;
  std::vector<tl::Ref<CoinSlot>> childCoinsArray_;
  tl::Subscription updateSub_, powerUpSub_;
};
