/*
 * Creates the slot's coin as a child when the slot wakes and keeps a reference so that Finish can
 * hide it.
 */
#include "game/level/coin_slot.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/level/level_assets.hpp"

void CoinSlot::Describe(tl::FieldSet<CoinSlot>& f) { f.Asset("coinAsset", &CoinSlot::coinAsset); }
TL_REGISTER_COMPONENT(CoinSlot);

void CoinSlot::Awake() {
  if (coinAsset.empty()) return;
  tl::Ref<CoinSlot> self(this);
  StartRoutine(LevelAssets::Instantiate(coinAsset, transform()->position(), transform()->rotation(), transform(),
                                        [self](tl::GameObject* made) {
                                          // The creation may finish after the slot has gone, so
                                          // self is tested before the coin is stored.
                                          if (self && made) self->_coinObj = made;
                                        }));
}

void CoinSlot::Finish() {
  if (tl::GameObject* c = _coinObj.Get()) c->SetActive(false);
  _coinObj.Reset();
}
