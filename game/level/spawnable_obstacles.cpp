/*
 * Fills a random choice of slots with random prefabs and may show one group of magnet coins. Start
 * caps the count and launches the virtual spawnRandomObjects, so a derived part can add its own
 * objects around FillSlots. Whatever is recorded in _assetObj is released by Finish.
 */
#include "game/level/spawnable_obstacles.hpp"

#include <algorithm>
#include <set>

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_random.hpp"

void SpawnableObstacles::Describe(tl::FieldSet<SpawnableObstacles>& f) { DescribeObstacles(f); }
TL_REGISTER_COMPONENT(SpawnableObstacles);

std::vector<int> SpawnableObstacles::GetRandomNumber(int from, int to, int numberOfElement) {
  // The upper end is exclusive. Without this cap the loop below would never end: 5 numbers asked
  // from 0 to 3 become 3.
  const int count = std::clamp(numberOfElement, 0, std::max(0, to - from));
  std::set<int> chosen;
  while (static_cast<int>(chosen.size()) < count) chosen.insert(LevelRandom::Get().Range(from, to));
  return {chosen.begin(), chosen.end()};
}

void SpawnableObstacles::Start() {
  _noOfItmes = std::min(_noOfItmes, static_cast<int>(obstaclesTransArray.size()));
  StartRoutine(spawnRandomObjects());
}

tl::Routine SpawnableObstacles::spawnRandomObjects() { co_await FillSlots(); }

tl::Routine SpawnableObstacles::FillSlots() {
  if (!obstaclesAsset.empty()) {
    // Slots are distinct, but prefabs may repeat. An unset slot is skipped without a substitute,
    // so fewer obstacles can appear than asked for.
    for (int slotIndex : GetRandomNumber(0, static_cast<int>(obstaclesTransArray.size()), _noOfItmes)) {
      tl::Transform* slot = obstaclesTransArray[slotIndex].Get();
      if (!slot) continue;
      const std::string& key = obstaclesAsset[LevelRandom::Get().Range(0, static_cast<int>(obstaclesAsset.size()))];
      tl::GameObject* made = nullptr;
      tl::Routine creating = LevelAssets::Instantiate(key, slot->position(), slot->rotation(), slot,
                                        [&made](tl::GameObject* g) { made = g; });
      // made is written through a reference by the callback, so it is read only after this wait.
      co_await creating;
      if (made) _assetObj.emplace_back(made);
    }
  }
  const bool showsCoins =
      currentSpawnType == SpawnObjectType::DEFAULT_EASY || currentSpawnType == SpawnObjectType::MINI_BOSS;
  if (showsCoins && !magnetCoinsGOArray.empty()) {
    const int pick = LevelRandom::Get().Range(0, static_cast<int>(magnetCoinsGOArray.size()));
    if (tl::GameObject* group = magnetCoinsGOArray[pick].Get()) group->SetActive(true);
  }
}

void SpawnableObstacles::Finish() {
  if (finished_) return;
  for (auto& obstacle : _assetObj) LevelAssets::Release(obstacle.Get());
  // Emptied after the release, so no reference to a released obstacle stays behind.
  _assetObj.clear();
  SpawnableObject::Finish();
}
