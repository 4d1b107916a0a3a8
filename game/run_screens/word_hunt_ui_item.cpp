/*
 * Switches one letter image between two colours and hands its object back to LevelAssets when
 * cleared. SetWordHunt dims the letter again, so a letter already taken has to be lit after that
 * call, which is the order the strip's build follows.
 */
#include "game/run_screens/word_hunt_ui_item.hpp"

#include "engine/core/game_object.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/level/level_assets.hpp"

TL_REGISTER_COMPONENT(WordHuntUIItem);

void WordHuntUIItem::Describe(tl::FieldSet<WordHuntUIItem>& f) {
  f.Ref("wordImg", &WordHuntUIItem::wordImg).Field("disableClr", &WordHuntUIItem::disableClr);
}

void WordHuntUIItem::SetWordHunt(const std::string& wordSpriteKey, int) {
  if (tl::UiImage* image = wordImg.Get()) image->SetSpriteKey(wordSpriteKey);
  ToggleWordHuntVisiblity(false);
}

void WordHuntUIItem::ToggleWordHuntVisiblity(bool visible) {
  if (tl::UiImage* image = wordImg.Get()) image->color = visible ? tl::Color::White() : disableClr;
}

void WordHuntUIItem::OnClear() {
  if (tl::UiImage* image = wordImg.Get()) image->SetSpriteKey("");
  LevelAssets::Release(gameObject());
}
