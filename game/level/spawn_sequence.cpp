/*
 * Decides which kind of part comes next and where and from which template it is laid.
 * GetSpawnNextPart picks a kind from the counter and the last kind, then GetNextSpawnObjectData
 * moves the counter and weights and names the list to use. The static functions keep no state here
 * and turn ride time and the last end into a template index and a position.
 */
#include "game/level/spawn_sequence.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/frame/range_value_extensions.hpp"
#include "game/frame/transform_extensions.hpp"
#include "game/level/level_random.hpp"

bool SpawnSequence::Has(SpawnObjectType kind) const {
  switch (kind) {
    case SpawnObjectType::DEFAULT_EASY: return lists.easy;
    case SpawnObjectType::DEFAULT: return lists.normal;
    case SpawnObjectType::LAND: return lists.land;
    case SpawnObjectType::COINS: return lists.coins;
    case SpawnObjectType::BOSS: return lists.boss;
    case SpawnObjectType::MINI_BOSS: return lists.miniBoss;
    case SpawnObjectType::TEST: return lists.test;
    default: return false;
  }
}

int SpawnSequence::GetCoreSpawnRandomIndex() {
  float v = LevelRandom::Get().Value();
  for (int i = 0; i < static_cast<int>(spawnWeightAgeData.size()); ++i) {
    // With weights 0.7 and 0.3, a draw of 0.8 passes the first, leaves 0.1 and lands on index 1.
    // If rounding lets a draw pass both, the boss side is returned.
    if (v <= spawnWeightAgeData[i]) return i;
    v -= spawnWeightAgeData[i];
  }
  return 0;
}

SpawnObjectType SpawnSequence::GetSpawnNextPart() {
  SpawnObjectType kind = SpawnObjectType::DEFAULT;
  const int c = _lastCoreSpawnSince;
  const int beforeBoss = onlyBossMode ? kOnlyBossItemsBeforeBoss : MAX_ITEMS_BEFORE_BOSS;
  if (lastSpawnType == SpawnObjectType::BOSS) {
    kind = lists.coins ? SpawnObjectType::COINS : SpawnObjectType::DEFAULT;
  } else if ((c > kCoreMaybeAfter && LevelRandom::Get().Value() >= 0.5f) || c == beforeBoss) {
    lastSpawnType = SpawnObjectType::DEFAULT;
    _randomCoreSpawnIndex = GetCoreSpawnRandomIndex();
    const bool land = _randomCoreSpawnIndex == 1;
    if (lists.land && lists.boss) {
      kind = land ? SpawnObjectType::LAND : SpawnObjectType::BOSS;
    } else if (lists.boss) {
      kind = land ? SpawnObjectType::DEFAULT : SpawnObjectType::BOSS;
    } else if (lists.land) {
      kind = land ? SpawnObjectType::LAND : SpawnObjectType::DEFAULT;
    }
    if (onlyBossMode) kind = SpawnObjectType::BOSS;
  } else if (c == kMiniBossAt) {
    kind = SpawnObjectType::MINI_BOSS;
  }
  // Stores the kind chosen, even if the list returned below differs; the spawner's follow-up
  // depends on it.
  lastSpawnType = kind;
  return GetNextSpawnObjectData(kind);
}

SpawnObjectType SpawnSequence::GetNextSpawnObjectData(SpawnObjectType kind) {
  // Returns before the counter moves, so test parts do not bring a boss closer.
  if (spawnTestOnly && lists.test) return SpawnObjectType::TEST;
  switch (kind) {
    case SpawnObjectType::DEFAULT_EASY:
    case SpawnObjectType::COINS: _lastCoreSpawnSince = -1; break;
    case SpawnObjectType::LAND:
      _lastCoreSpawnSince = -1;
      spawnWeightAgeData = {1.f, 0.f};
      break;
    case SpawnObjectType::BOSS:
      _lastCoreSpawnSince = -1;
      // With a step of 0.25 the weights go from {1, 0} to {0.75, 0.25}, so land grows likelier
      // with each boss until a land part resets them.
      spawnWeightAgeData[0] = std::clamp(spawnWeightAgeData[0] - coreSpawnWeightage, 0.f, 1.f);
      spawnWeightAgeData[1] = std::clamp(spawnWeightAgeData[1] + coreSpawnWeightage, 0.f, 1.f);
      break;
    default: _lastCoreSpawnSince += 1; break;
  }
  if (kind == SpawnObjectType::ON_POWERUP || kind == SpawnObjectType::BOSS_OBSTACLES || !Has(kind)) {
    return SpawnObjectType::DEFAULT;
  }
  return kind;
}

glm::ivec2 SpawnSequence::TemplateWindow(int count, float rideTime) {
  // At 700 s this is 2 + 5 = 7; the cap of 10 is reached at 1500 s.
  const int limit = std::clamp(static_cast<int>(std::floor(rideTime / 300.f)) + 5, 5, 10);
  const std::vector<float> bands{900.f, 1200.f, 1500.f, rideTime};
  const int band = RangeValueExtensions::IsWithInIndex(rideTime, RangeMode::ClosedOpen, RangeIncrement::LINEAR, bands);
  // Band 0 gives 0.5, band 1 gives 0.4, and band 2 or higher gives 0.3.
  const float q = std::clamp(0.5f - 0.1f * static_cast<float>(band), 0.3f, 0.5f);
  const glm::vec2 window = TransformExtensions::GetDifcultValFrmMinMaxRange(count, rideTime, q, 0.1f, limit);
  return {static_cast<int>(window.x), static_cast<int>(window.y)};
}

int SpawnSequence::DrawTemplate(int count, float rideTime) {
  const glm::ivec2 w = TemplateWindow(count, rideTime);
  return LevelRandom::Get().Range(w.x, w.y);
}

float SpawnSequence::DrawPlacementX(float lastEndX, int direction, float offset) {
  // The direction signs the gap but not the offset, which is added as it stands.
  return lastEndX + LevelRandom::Get().Range(kMinGap, kMaxGap) * static_cast<float>(direction) + offset;
}
