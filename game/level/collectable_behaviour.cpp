/*
 * Runs pickups off the GameManager's update event, subscribed while the pickup is enabled. Each
 * update measures the flat distance to the surfer, first takes the pickup if it is near enough and
 * then moves a coin caught by the magnet. Taking it calls the virtual OnCollectedItem, where
 * subclasses add their sound, count or event, and mission report to the shared burst. Disabling
 * ends the subscription and hands the object back to LevelAssets.
 */
#include "game/level/collectable_behaviour.hpp"

#include <glm/geometric.hpp>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/world_hooks.hpp"

namespace {
using Quillmere::AudioPooling::SoundType;
// FieldSet is typed per subclass while VfxAsset belongs to the base, so this template gives each
// type the same entry; a new shared field belongs here.
template <class T>
void DescribePickup(tl::FieldSet<T>& f) {
  f.template Asset<std::string>("VfxAsset", &CollectableBehaviour::VfxAsset);
}

}  // namespace

void CollectableBehaviour::Describe(tl::FieldSet<CollectableBehaviour>& f) { DescribePickup(f); }
void CoinPoolable::Describe(tl::FieldSet<CoinPoolable>& f) { DescribePickup(f); }
void XPCollectable::Describe(tl::FieldSet<XPCollectable>& f) { DescribePickup(f); }
void EnergyCollectable::Describe(tl::FieldSet<EnergyCollectable>& f) { DescribePickup(f); }
void PowerUpCollectable::Describe(tl::FieldSet<PowerUpCollectable>& f) {
  DescribePickup(f);
  f.Field("powerup", &PowerUpCollectable::powerup);
}
TL_REGISTER_COMPONENT(CollectableBehaviour);
TL_REGISTER_COMPONENT(CoinPoolable);
TL_REGISTER_COMPONENT(XPCollectable);
TL_REGISTER_COMPONENT(EnergyCollectable);
TL_REGISTER_COMPONENT(PowerUpCollectable);

void CollectableBehaviour::Awake() { spriteRenderer_ = GetComponent<tl::SpriteRenderer>(); }

void CollectableBehaviour::OnEnable() {
  isInMagnetRange = false;
  canPickable = true;
  updateSub_ = GameManager::OnUpdateEvent.Subscribe([this](float speed) { OnUpdate(speed); });
  if (tl::SpriteRenderer* sprite = spriteRenderer_.Get(); sprite && GameManager::instance) {
    sprite->flipX = GameManager::instance->playerDirection < 0;
  }
}

void CollectableBehaviour::OnDisable() {
  // The subscribed callback captures this, so it has to end before the object is released.
  updateSub_.Reset();
  // A pickup is hidden only when its part goes (or it was pulled to the surfer): it is done then.
  LevelAssets::Release(gameObject());
}

void CollectableBehaviour::OnUpdate(float) {
  GameManager* hub = GameManager::instance;
  tl::Transform* player = WorldHooks::Surfer().playerTransform();
  if (!hub || !player) return;
  collectableRange = hub->hasFlyBoard ? kFlyBoardRange : kRange;
  const glm::vec3 here = transform()->position();
  const glm::vec3 there = player->position();
  const float distance = glm::distance(glm::vec2(here), glm::vec2(there));
  if (distance < collectableRange && canPickable) {
    // Cleared before the pickup is reported, so it counts once although updates go on while the
    // object stays enabled.
    canPickable = false;
    OnCollectedItem();
    transform()->SetLocalScale(glm::vec3(0.f));
  }
  // The flag holds until the next OnEnable, so a coin once caught keeps coming even if the magnet
  // runs out.
  if (hub->hasMagnet && CompareTag("Coin") && distance < kMagnetRange) isInMagnetRange = true;
  if (isInMagnetRange) {
    // Under the surfer, the local position is the offset to them, so pulling it to zero follows a
    // moving surfer.
    if (transform()->parent() != player) transform()->SetParent(player, true);
    glm::vec3 p = transform()->localPosition();
    const glm::vec2 flat(p.x, p.y);
    const float step = kMagnetPullSpeed * tl::Time::deltaTime();
    const float left = glm::length(flat);
    // An offset of (3, 4) has length 5; at 0.02 s the step is 0.6, giving (2.64, 3.52). A
    // remainder no longer than the step goes straight to zero, which prevents overshoot and a
    // division by zero.
    const glm::vec2 next = left <= step || left == 0.f ? glm::vec2(0.f) : flat - flat / left * step;
    transform()->SetLocalPosition({next.x, next.y, 0.f});
  }
}

void CollectableBehaviour::OnCollectedItem() { ShowEffect(); }

void CollectableBehaviour::ShowEffect() {
  if (VfxAsset.empty()) return;
  LevelDataManager* level = LevelDataManager::Instance;
  tl::Transform* parent = level ? level->GetSpawnParentTrans.Get() : nullptr;
  const glm::vec3 here = transform()->position();
  // The level manager runs the routine, so the burst does not depend on the pickup staying
  // enabled; without a manager there is no burst.
  if (LevelDataManager* host = level) {
    host->StartRoutine(LevelAssets::Instantiate(VfxAsset, {here.x, here.y, kEffectZ}, glm::quat(1, 0, 0, 0), parent,
                                                nullptr));
  }
}

void CollectableBehaviour::Report(int subId) {
  WorldHooks::Missions().CheckAndTrack_Common_MissionData(MissionsType::Collectables, subId, SubMissionType::None, 0);
}

void CoinPoolable::OnCollectedItem() {
  CollectableBehaviour::OnCollectedItem();
  WorldHooks::PlaySound(SoundType::CoinCollectionInGame);
  if (GameManager* hub = GameManager::instance) hub->SetInGameCoinsCollected(hub->InGameCoinsCollected() + 1);
  Report(1);
}

void XPCollectable::OnCollectedItem() {
  CollectableBehaviour::OnCollectedItem();
  WorldHooks::PlaySound(SoundType::PowerUpCollectionInGame);
  GameManager::OnCollectableCollectEvent.Raise(CollectableType::XP, 0);
  Report(8);
}

void EnergyCollectable::OnCollectedItem() {
  CollectableBehaviour::OnCollectedItem();
  WorldHooks::PlaySound(SoundType::PowerUpCollectionInGame);
  GameManager::OnCollectableCollectEvent.Raise(CollectableType::Energy, 0);
  Report(2);
}

void PowerUpCollectable::OnCollectedItem() {
  WorldHooks::PlaySound(SoundType::PowerUpCollectionInGame);
  GameManager::OnPowerUpCollectEvent.Raise(powerup);
  // Mission ids follow the enum's numbers: value 1 reports as 3, so renumbering PowerUpType
  // changes what the missions count.
  Report(static_cast<int>(powerup) + 2);
  CollectableBehaviour::OnCollectedItem();
}
