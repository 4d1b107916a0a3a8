#pragma once
#include <array>

#include <glm/vec2.hpp>

#include "game/common/level_types.hpp"

/// The part spawner's choice of what comes next: the kind of the next part by the counter since the
/// last core part and the weighted boss/land roulette, the list that kind is taken from, and the
/// template window and placement gap. Plain state, so the tables can be walked without a scene.
class SpawnSequence {
 public:
  static constexpr int MAX_ITEMS_BEFORE_BOSS = 8;  // parts
  static constexpr int kOnlyBossItemsBeforeBoss = 2;
  static constexpr int kMiniBossAt = 4;            // counter value that lays the mini boss
  static constexpr int kCoreMaybeAfter = 6;        // past this counter a core part is a coin toss
  static constexpr float kMinGap = 3.f, kMaxGap = 7.f;  // world units between parts

  /// Which lists of the theme hold templates.
  struct Lists {
    bool easy = false, normal = false, coins = false, land = false, boss = false, miniBoss = false, test = false;
  };

  Lists lists;
  bool onlyBossMode = false;
  bool spawnTestOnly = false;
  float coreSpawnWeightage = 0.f;
  std::array<float, 2> spawnWeightAgeData{1.f, 0.f};  ///< index 0 boss, index 1 land
  SpawnObjectType lastSpawnType = SpawnObjectType::DEFAULT_EASY;
  int _lastCoreSpawnSince = -1;
  int _randomCoreSpawnIndex = 0;

  /// The kind of the next part (GetSpawnNextPart); moves the counter and the weights.
  SpawnObjectType GetSpawnNextPart();
  /// Index of the roulette: 0 boss side, 1 land side.
  int GetCoreSpawnRandomIndex();
  /// The list a part of `kind` is taken from, moving the counter and the weights. A kind whose list
  /// is empty is laid from the default list.
  SpawnObjectType GetNextSpawnObjectData(SpawnObjectType kind);

  /// [lo, hi) of the templates a list of `count` may give at `rideTime` seconds.
  static glm::ivec2 TemplateWindow(int count, float rideTime);
  /// A template index drawn from the window.
  static int DrawTemplate(int count, float rideTime);
  /// The world X of the next part after an end at `lastEndX`, on the surf side `direction`.
  static float DrawPlacementX(float lastEndX, int direction, float offset = 0.f);

 private:
  bool Has(SpawnObjectType kind) const;
};
