/*
 * Builds a strip of letter items one at a time in a routine, and lights them as puzzle pickups are
 * reported. A pickup may come before its item exists, so its index waits in a held list that the
 * build checks after making each item. The position in the item list is the letter index, which
 * both paths rely on. Pickups are heard between OnEnable and OnDisable, while the build starts
 * with StartWordHuntUIData.
 */
#include "game/run_screens/word_hunt_container.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/game_object.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/run_screens/word_hunt_ui_item.hpp"

TL_REGISTER_COMPONENT(WordHuntContainer);

void WordHuntContainer::Describe(tl::FieldSet<WordHuntContainer>& f) {
  f.Ref("canvasGroup", &WordHuntContainer::canvasGroup)
      .Ref("parentTrans", &WordHuntContainer::parentTrans)
      .Asset("wordHuntPrefab", &WordHuntContainer::wordHuntPrefab);
}

void WordHuntContainer::OnEnable() {
  subscriptions_.push_back(GameManager::OnCollectableCollectEvent.Subscribe(
      [this](CollectableType type, int index) { OnCollectable(type, index); }));
}

void WordHuntContainer::OnDisable() { subscriptions_.clear(); }

void WordHuntContainer::OnDestroy() {
  // The build stops first, so it can't append another item once the list has been released and
  // cleared.
  StopRoutine(build_);
  for (tl::Ref<WordHuntUIItem>& item : wordGOArray) {
    if (WordHuntUIItem* letter = item.Get()) letter->OnClear();
  }
  wordGOArray.clear();
}

void WordHuntContainer::StartWordHuntUIData() {
  if (started_) return;
  started_ = true;
  if (tl::CanvasGroup* group = canvasGroup.Get()) group->alpha = 0.f;
  build_ = StartRoutine(Build());
}

tl::Routine WordHuntContainer::Build() {
  co_await tl::WaitForSeconds(kBuildDelay);
  const LevelDataManager* level = LevelDataManager::Instance;
  if (!level) co_return;
  // Taken by value because the loop suspends at each item, and the list must stay intact across
  // those waits.
  const std::vector<CollectableSpriteStruct> letters = level->GetCollectableWordsData().CollectableWords;
  tl::Transform* parent = parentTrans ? parentTrans.Get() : transform();
  for (std::size_t j = 0; j < letters.size(); ++j) {
    // The callback shares ownership of this slot, so its write stays valid even if it outlives the
    // loop pass.
    auto made = std::make_shared<tl::GameObject*>(nullptr);
    // Held in a local: g++ 12 destroys the temporaries of a co_await expression twice.
    tl::Routine creating = LevelAssets::Instantiate(wordHuntPrefab, parent->position(), parent->rotation(), parent,
                                                    [made](tl::GameObject* object) { *made = object; });
    co_await creating;
    WordHuntUIItem* item = *made ? (*made)->GetComponent<WordHuntUIItem>() : nullptr;
    // A failed item is stored as an empty reference too; skipping it would shift later letters off
    // their indices.
    wordGOArray.emplace_back(item);
    if (!item) continue;
    // Orders descend from -6, so letter 2 gets -8.
    item->SetWordHunt(letters[j].displaySpriteKey, kFirstSortOrder - static_cast<int>(j));
    const int index = static_cast<int>(j);
    if (std::find(heldLetters_.begin(), heldLetters_.end(), index) != heldLetters_.end()) {
      item->ToggleWordHuntVisiblity(true);
    }
  }
}

void WordHuntContainer::OnCollectable(CollectableType type, int index) {
  if (type != CollectableType::PUZZLE || index < 0) return;
  currentWordIndex = index;
  if (tl::CanvasGroup* group = canvasGroup.Get()) {
    // Ends a running fade so that two tweens don't drive the same alpha.
    tl::DOKill(group);
    tl::DOFade(group, 1.f, kFadeSeconds);
    StartRoutine(FadeOutLater());
  }
  Light(index);
}

void WordHuntContainer::Light(int index) {
  if (index < static_cast<int>(wordGOArray.size())) {
    if (WordHuntUIItem* item = wordGOArray[index].Get()) item->ToggleWordHuntVisiblity(true);
    return;
  }
  // The strip is still being built: the letter lights when its item is made.
  heldLetters_.push_back(index);
}

tl::Routine WordHuntContainer::FadeOutLater() {
  co_await tl::WaitForSeconds(kFadeOutAfter);
  // With the 0.5 s already waited, fading out starts about 3 s after the pickup and ends near 4 s.
  if (tl::CanvasGroup* group = canvasGroup.Get()) tl::DOFade(group, 0.f, kFadeSeconds).SetDelay(kFadeOutDelay);
}
