/*
 * Shows the current letter of the run's word on a pickup and reports it when taken. Enabling reads
 * the letter's image key and index from the level, then loads the sprite through the gateway;
 * without a key or gateway, or after a failed load, the object stops being pickable and goes
 * inactive. The index read on enabling is the one raised on collection.
 */
#include "game/level/word_collectables.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/world_hooks.hpp"

void WordCollectables::Describe(tl::FieldSet<WordCollectables>& f) {
  f.template Asset<std::string>("VfxAsset", &CollectableBehaviour::VfxAsset);
}
TL_REGISTER_COMPONENT(WordCollectables);

void WordCollectables::OnEnable() {
  CollectableBehaviour::OnEnable();
  LevelDataManager* level = LevelDataManager::Instance;
  const std::string key = level ? level->GetCollectableWordData().displaySpriteKey : std::string();
  localIndex = level ? level->CurrentWordCollectIdx() : 0;
  AddressableManager* gateway = AddressableManager::Instance();
  if (key.empty() || !gateway) {
    canPickable = false;
    gameObject()->SetActive(false);
    return;
  }
  // The load may finish after this object is gone, so the callback holds a Ref and tests it.
  tl::Ref<WordCollectables> self(this);
  StartRoutine(gateway->FetchAsset<tl::Sprite>(key, [self](bool ok, tl::AssetPtr<tl::Sprite> sprite) {
    if (!self) return;
    if (!ok || !sprite) {
      self->canPickable = false;
      self->gameObject()->SetActive(false);
      return;
    }
    if (auto* renderer = self->GetComponent<tl::SpriteRenderer>()) renderer->sprite = *sprite;
  }));
}

void WordCollectables::OnCollectedItem() {
  CollectableBehaviour::OnCollectedItem();
  WorldHooks::PlaySound(Quillmere::AudioPooling::SoundType::PowerUpCollectionInGame);
  GameManager::OnCollectableCollectEvent.Raise(CollectableType::PUZZLE, localIndex);
  Report(7);
}
