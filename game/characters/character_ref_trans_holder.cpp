/*
 * Keeps a character's attach points and the board it carries, and passes one animation event on.
 * The constructor subscribes to "BoardPlaced"; when it fires, the presenter registered in
 * GameManager plants the board, and the event is dropped if there is no hub or no presenter of
 * that type.
 */
#include "game/characters/character_ref_trans_holder.hpp"

#include "engine/core/transform.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/frame/game_manager.hpp"

TL_REGISTER_COMPONENT(CharacterRefTransHolder);

void CharacterRefTransHolder::Describe(tl::FieldSet<CharacterRefTransHolder>& f) {
  f.Ref("leftGrabHolder", &CharacterRefTransHolder::leftGrabHolder)
      .Ref("leftRunHolder", &CharacterRefTransHolder::leftRunHolder)
      .Ref("rightGrabHolder", &CharacterRefTransHolder::rightGrabHolder)
      .Ref("rightRunHolder", &CharacterRefTransHolder::rightRunHolder)
      .Ref("skateHolder", &CharacterRefTransHolder::skateHolder);
}

CharacterRefTransHolder::CharacterRefTransHolder() {
  OnAnimationEvent("BoardPlaced", [this](const tl::AnimationEvent&) { BoardPlaced(); });
}

tl::Transform* CharacterRefTransHolder::GetMyTrans() {
  // Looked up on first use, and again if the reference has become empty.
  if (!myTrans) myTrans = transform();
  return myTrans.Get();
}

void CharacterRefTransHolder::BoardPlaced() {
  GameManager* hub = GameManager::instance;
  if (!hub) return;
  if (auto* presenter = dynamic_cast<CharcMakerNAnim*>(hub->selectedCharcMakerNAnim.Get())) presenter->PlantBoard();
}
