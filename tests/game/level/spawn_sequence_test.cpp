#include "game/level/spawn_sequence.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/level/level_test_support.hpp"

namespace {

using tl::testing::ScriptedRandom;

char Letter(SpawnObjectType t) {
  switch (t) {
    case SpawnObjectType::DEFAULT_EASY: return 'E';
    case SpawnObjectType::DEFAULT: return 'D';
    case SpawnObjectType::LAND: return 'L';
    case SpawnObjectType::COINS: return 'C';
    case SpawnObjectType::BOSS: return 'B';
    case SpawnObjectType::MINI_BOSS: return 'M';
    case SpawnObjectType::TEST: return 'T';
    default: return '?';
  }
}

struct SequenceCase {
  const char* name;
  SpawnSequence::Lists lists;
  bool onlyBoss;
  bool testOnly;
  std::deque<float> draws;  // the coin tosses past 6 and the roulette values, in order
  int parts;
  std::string expected;     // the list each part is laid from
};

TEST(SpawnSequence, KindsFollowTheCounterTheCoinTossAndTheRoulette) {
  const SpawnSequence::Lists all{true, true, true, true, true, true, true};
  SpawnSequence::Lists noBoss = all;
  noBoss.boss = false;
  const SequenceCase cases[] = {
      // Toss 0.3 at 7 loses, 8 forces the core part; roulette 0.2 gives the boss, then the coins. The
      // boss moved the weights to {0.5, 0.5}: a toss won at 7 and a roulette of 0.8 give land.
      {"normal", all, false, false, {0.3f, 0.3f, 0.2f, 0.9f, 0.8f}, 20, "DDDDDMDDDBCDDDDDMDDL"},
      {"only boss", all, true, false, {}, 10, "DDDBCDDDBC"},
      // Without a boss list the weights never move from {1, 0}: every core part is a default one.
      {"no boss list", noBoss, false, false, {0.9f, 1.f, 0.9f, 1.f, 0.9f, 1.f}, 11, "DDDDDMDDDDD"},
      {"test only", all, false, true, {}, 12, "TTTTTTTTTTTT"},
  };
  for (const auto& c : cases) {
    ScriptedRandom random;
    random.values = c.draws;
    SpawnSequence s;
    s.lists = c.lists;
    s.onlyBossMode = c.onlyBoss;
    s.spawnTestOnly = c.testOnly;
    s.coreSpawnWeightage = 0.5f;
    std::string got;
    for (int i = 0; i < c.parts; ++i) got += Letter(s.GetSpawnNextPart());
    EXPECT_EQ(got, c.expected) << c.name;
    if (c.testOnly) EXPECT_EQ(s._lastCoreSpawnSince, -1) << "the counter never moves in test mode";
  }
}

TEST(SpawnSequence, ABossShiftsTheRouletteByTheThemeWeightAndLandResetsIt) {
  ScriptedRandom random;
  SpawnSequence s;
  s.lists = {true, true, true, true, true, true, false};
  s.coreSpawnWeightage = 0.3f;
  s.GetNextSpawnObjectData(SpawnObjectType::BOSS);
  EXPECT_FLOAT_EQ(s.spawnWeightAgeData[0], 0.7f);
  EXPECT_FLOAT_EQ(s.spawnWeightAgeData[1], 0.3f);
  for (int i = 0; i < 5; ++i) s.GetNextSpawnObjectData(SpawnObjectType::BOSS);
  EXPECT_FLOAT_EQ(s.spawnWeightAgeData[0], 0.f) << "clamped at 0";
  EXPECT_FLOAT_EQ(s.spawnWeightAgeData[1], 1.f) << "clamped at 1";
  s.GetNextSpawnObjectData(SpawnObjectType::LAND);
  EXPECT_FLOAT_EQ(s.spawnWeightAgeData[0], 1.f);
  EXPECT_FLOAT_EQ(s.spawnWeightAgeData[1], 0.f);
}

TEST(SpawnSequence, AKindWithAnEmptyListIsLaidFromTheDefaultList) {
  ScriptedRandom random;
  SpawnSequence s;
  s.lists = {false, true, false, false, false, false, false};
  EXPECT_EQ(s.GetNextSpawnObjectData(SpawnObjectType::DEFAULT_EASY), SpawnObjectType::DEFAULT);
  EXPECT_EQ(s.GetNextSpawnObjectData(SpawnObjectType::MINI_BOSS), SpawnObjectType::DEFAULT);
  s.lastSpawnType = SpawnObjectType::BOSS;
  EXPECT_EQ(s.GetSpawnNextPart(), SpawnObjectType::DEFAULT) << "no coins list after a boss";
}

TEST(SpawnSequence, TheTemplateWindowSlidesTowardTheHardEndWithRideTime) {
  struct Case {
    int count;
    float rideTime;
    glm::ivec2 window;
  } cases[] = {
      {20, 0.f, {0, 2}},        // 10 % of the list at the start
      {3, 0.f, {0, 3}},         // a short list: the first (up to 5) templates
      {20, 300.f, {4, 10}},     // 5 min: index 10, window of 6
      {100, 1199.f, {31, 39}},  // q 0.5
      {100, 1200.f, {41, 50}},  // from 1200 s to below 1500 s q is 0.4
      {100, 1500.f, {40, 50}},  // q 0.5 again, window of 10
      {100, 6000.f, {90, 100}}, // the window never grows past 10
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpawnSequence::TemplateWindow(c.count, c.rideTime), c.window) << c.count << " @ " << c.rideTime;
  }
  ScriptedRandom random;
  random.values = {4.f};
  EXPECT_EQ(SpawnSequence::DrawTemplate(20, 300.f), 4);
  EXPECT_EQ(random.asked, std::vector<std::string>{"int 4..10"});
}

TEST(SpawnSequence, APartIsPlacedThreeToSevenUnitsAfterTheLastEndOnTheSurfSide) {
  ScriptedRandom random;
  random.values = {3.f, 7.f, 5.f};
  EXPECT_FLOAT_EQ(SpawnSequence::DrawPlacementX(10.f, 1), 13.f);
  EXPECT_FLOAT_EQ(SpawnSequence::DrawPlacementX(10.f, 1), 17.f);
  EXPECT_FLOAT_EQ(SpawnSequence::DrawPlacementX(10.f, -1), 5.f);
  EXPECT_EQ(random.asked, (std::vector<std::string>{"float 3..7", "float 3..7", "float 3..7"}));
}

}  // namespace
